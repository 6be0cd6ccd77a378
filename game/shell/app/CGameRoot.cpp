/*
 * Builds, links, saves and tears down the running game. The constructor creates the animation
 * system and the configuration database before the two games, then resolves names in the database
 * records to indices in the strategic game's lists. The layer makers sit in file-wide pointers, so
 * they must be set before a root is constructed. Later calls pass on to a game or to the tutorial
 * list, and give a neutral answer when it is absent. A save stores the current mission as an id,
 * and a load turns the id back into a pointer through the strategic game.
 */
#include "game/shell/app/CGameRoot.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/configdb/tables/TutorialList.h"
#include "game/globe/bases/CBuildingType.h"
#include "game/items/Equipment.h"
#include "game/shell/app/CBasicAnimSystem.h"
#include "game/shell/app/CGameApp.h"
#include "game/shell/app/GameLayerSeams.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "libvorrel/core/MDSRecords.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/window/BasicApp.h"
#include "libvorrel/window/DesktopWnd.h"
#include "olk/LogFacility.h"

#include <cstring>
#include <memory>

namespace {

constexpr const char* RECORD_NAME = "ZUNGame";
constexpr const char* TUTORIAL_FIELD = "tutorialTemplateList";

// These three are constant-initialised, so a maker registered by another file's static initialiser
// is not overwritten later during start-up.
CGameRoot::StratGameFactory g_stratGameFactory = nullptr;
CGameRoot::TactGameFactory g_tactGameFactory = nullptr;
constinit CGameRoot::GameMakers g_fallbacks;

// The game of the registered maker, else of the fallback; null when neither makes one.
template <class Layer, class Factory>
std::unique_ptr<Layer> MakeLayer(Factory registered, Factory fallback, CGameRoot& root)
{
    // A registered maker that runs but gives null also leads to the fallback.
    std::unique_ptr<Layer> made = registered ? registered(root) : nullptr;
    if (!made && fallback)
        made = fallback(root);
    return made;
}

CGameApp* MainGameApp()
{
    BasicApp* app = GetApp();
    // The cast of a missing or differently typed window gives null, which makes ReportProgress do
    // nothing.
    auto* desktop = app ? dynamic_cast<DesktopWnd*>(app->GetMainWnd()) : nullptr;
    return desktop ? dynamic_cast<CGameApp*>(desktop->GetGUIWndManager()) : nullptr;
}

} // namespace

void CGameRoot::ReportProgress(const char* messageKey, int strategicPercent, int tacticalPercent)
{
    if (CGameApp* game = MainGameApp()) {
        // Mode 0 takes the strategic percentage and mode 1 the tactical one; the creation of the
        // strategic game, for instance, starts at 15 in the first and at 5 in the second.
        game->ShowLoadingProgress(0, strategicPercent, messageKey);
        game->ShowLoadingProgress(1, tacticalPercent, messageKey);
    }
}

void CGameRoot::SetStratGameFactory(StratGameFactory factory)
{
    g_stratGameFactory = factory;
}

void CGameRoot::SetTactGameFactory(TactGameFactory factory)
{
    g_tactGameFactory = factory;
}

CGameRoot::GameMakers CGameRoot::SetGameFallbacks(GameMakers fallbacks)
{
    // Copied before the overwrite, so that the caller can put the former pair back.
    const GameMakers before = g_fallbacks;
    g_fallbacks = fallbacks;
    return before;
}

CGameRoot::CGameRoot()
{
    ReportProgress("ID_LOAD_CREATING_GAME", 0, 0);
    CBasicAnimSystem::Create(1);
    ReportProgress("ID_LOAD_CREATING_SHARED_DATA", 6, 4);
    CGameConfigDB::Create();
    g_GameConfigDB->LoadAll();
    // This points into the database object, so it is valid only until CGameConfigDB::Destroy.
    m_tutorialList = &g_GameConfigDB->tutorialList;
    ReportProgress("ID_LOAD_CREATING_STRATEGIC_GAME", 15, 5);
    // The maker gets a root still under construction: GetStratGame gives null during this call,
    // while the tactical maker below can already reach the strategic game through the root.
    m_stratGame = MakeLayer<CStratGameSeam>(g_stratGameFactory, g_fallbacks.strat, *this);
    if (!m_stratGame)
        OLK_REPORT("No strategic game maker is registered\n");
    ReportProgress("ID_LOAD_CREATING_TACTICAL_GAME", 44, 17);
    m_tactGame = MakeLayer<CTactGameSeam>(g_tactGameFactory, g_fallbacks.tact, *this);
    if (!m_tactGame)
        OLK_REPORT("No tactical game maker is registered\n");
    if (m_stratGame)
        m_stratGame->LinkEventNames();
    // The strategic game is handed over before the set-up runs; the pointer is null when none was
    // made.
    if (m_tactGame) {
        m_tactGame->SetStratGame(m_stratGame.get());
        m_tactGame->SetUpAfterCreation();
    }
    // The three links need both the loaded tables and the strategic game, whose lists they search,
    // so they cannot run earlier.
    LinkEquipmentBuildings();
    LinkEquipmentResearch();
    LinkBuildingTechnologies();
    if (m_stratGame)
        m_stratGame->SetInventory(g_GameConfigDB->inventoryTable.CreateInventory(0));
}

void CGameRoot::LinkEquipmentBuildings()
{
    if (!m_stratGame || !g_GameConfigDB)
        return;
    const CBuildingTypes* types = m_stratGame->GetBuildingTypes();
    for (Equipment& record : g_GameConfigDB->equipmentTable.Records()) {
        const int index = types ? types->FindByName(record.building.c_str()) : -1;
        record.factoryIndex = index;
        // GetAt also receives the -1 of a failed search; a null from it leads to the branch that
        // replaces any display name left by an earlier link.
        if (const CBuildingType* type = types ? types->GetAt(index) : nullptr) {
            record.extraText = type->displayName;
        } else {
            record.extraText = olk::CLocString("");
            record.extraText.SetTextFromKey();
        }
    }
}

void CGameRoot::LinkEquipmentResearch()
{
    if (!m_stratGame || !g_GameConfigDB)
        return;
    for (Equipment& record : g_GameConfigDB->equipmentTable.Records()) {
        // The two names are looked up in different lists, so the two indices are not
        // interchangeable.
        record.mfgTechIndex = m_stratGame->FindResearchTemplate(record.mfgTech.c_str());
        record.useTechIndex = m_stratGame->FindTechnology(record.useTech.c_str());
    }
}

void CGameRoot::LinkBuildingTechnologies()
{
    if (!m_stratGame)
        return;
    CBuildingTypes* types = m_stratGame->GetBuildingTypes();
    if (!types)
        return;
    for (CBuildingType& type : *types)
        type.technologyIndex = m_stratGame->FindTechnology(type._technology_name.c_str());
}

// The tactical game goes first: it may still refer to the strategic one. The database goes after
// both games, which hold addresses of its records.
CGameRoot::~CGameRoot()
{
    // The games are reset by hand because members are destroyed only after this body, when the
    // database would already be gone.
    m_tactGame.reset();
    m_stratGame.reset();
    m_tutorialList = nullptr;
    CGameConfigDB::Destroy();
    CBasicAnimSystem::Destroy();
}

bool CGameRoot::IsTutorialEnabled() const
{
    return m_tutorialList && m_tutorialList->IsEnabled();
}

bool CGameRoot::CanShowTutorial() const
{
    return m_tutorialList && m_tutorialList->CanShowTutorial();
}

void CGameRoot::SetCanShowTutorial(bool on)
{
    if (m_tutorialList)
        m_tutorialList->SetCanShowTutorial(on);
}

int CGameRoot::FindQueuedTopic(int screenGroup) const
{
    return m_tutorialList ? m_tutorialList->FindQueuedTopic(screenGroup) : -1;
}

int CGameRoot::GetTopicGroup(int topic) const
{
    // The index is checked first, so GetTopic is reached only with a valid one.
    if (!m_tutorialList || !m_tutorialList->IsValidIndex(topic))
        return -1;
    return m_tutorialList->GetTopic(topic).screenGroup;
}

void CGameRoot::SuspendStratGame()
{
    if (m_stratGame)
        m_stratGame->Suspend();
}

void CGameRoot::ResumeStratGame()
{
    if (m_stratGame)
        m_stratGame->Resume();
}

void CGameRoot::SuspendTactGame()
{
    if (m_tactGame)
        m_tactGame->Suspend();
}

bool CGameRoot::LoadTacticalMission(unsigned guiTime, bool fromSave)
{
    return !m_tactGame || m_tactGame->Load(m_mission, guiTime, fromSave);
}

void CGameRoot::PrepareDeployment(int mode)
{
    if (m_tactGame)
        m_tactGame->PrepareDeployment(m_mission, mode);
}

void CGameRoot::RebuildMission(unsigned guiTime, int flag)
{
    if (m_tactGame)
        m_tactGame->BuildMission(m_mission, guiTime, flag);
}

void CGameRoot::InitNewGame()
{
    if (!m_stratGame)
        return;
    // The strategic set-up comes before the store is filled, and it runs even when there is no
    // database.
    m_stratGame->SetUpNewGame();
    if (!g_GameConfigDB)
        return;
    for (const Equipment& record : g_GameConfigDB->equipmentTable.Records()) {
        const int amount = NewGameAmount(record);
        // A record with amount 0 is passed to the store too; only the research unlock needs a
        // positive amount.
        m_stratGame->AddItemToStore(record, amount);
        if (amount > 0)
            m_stratGame->UnlockResearchFor(record.name.c_str());
    }
}

int CGameRoot::NewGameAmount(const Equipment& record)
{
    // With a start quantity of 3 and one-piece ammo of quantity 20 the result is 60; without such
    // ammo it stays 3.
    int amount = record.startQuant;
    if (record.ammo && record.ammo->onePiece)
        amount *= record.ammo->quantity;
    return amount;
}

void CGameRoot::PrepareMissionIdForSave()
{
    m_missionId = m_mission ? m_mission->GetId() : -1;
}

void CGameRoot::ResolveMissionAfterLoad(int passMask)
{
    // The test is for exactly 2: a mask of 3 or -1 reads the id but leaves the mission pointer
    // alone. The search sees only the missions the strategic game holds at this moment.
    if (passMask == 2 && m_stratGame)
        m_mission = m_stratGame->FindMission(m_missionId);
}

int CGameRoot::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask)
{
    if (!(passMask & 2))
        return MDS_OK;
    m_stream = stream;
    // The destructor clears m_stream on every return path below, including the early ones for
    // errors.
    struct InProgress
    {
        CMDSStream*& kept;
        ~InProgress() { kept = nullptr; }
    } inProgress{m_stream};
    // When both directions are set, loading wins, here and in the branches below, so the stored id
    // is not refreshed.
    if (flags & MDS_SAVE && !(flags & MDS_LOAD))
        PrepareMissionIdForSave();
    int result = MDS_OK;
    if (flags & MDS_OPEN)
        if ((result = BeginRecord(flags, stream, RECORD_NAME, fieldName)) != MDS_OK)
            return result;
    if (flags & MDS_LOAD)
        result = ReadIntField(flags, stream, "mission", &m_missionId);
    else if (flags & MDS_SAVE)
        result = WriteIntField(flags, stream, "mission", &m_missionId);
    else
        result = MDS_NO_DIRECTION;
    if (result != MDS_OK)
        return result;
    // One direction is certain here, since a call with neither has already returned
    // MDS_NO_DIRECTION.
    if (flags & MDS_LOAD)
        result = LoadTutorialListPtr(flags, stream, TUTORIAL_FIELD, m_tutorialList, passMask);
    else
        result = SaveTutorialListPtr(flags, stream, TUTORIAL_FIELD, m_tutorialList, passMask);
    if (result != MDS_OK)
        return result;
    if (flags & MDS_LOAD)
        ResolveMissionAfterLoad(passMask);
    if (flags & MDS_CLOSE)
        return EndRecord(flags, stream, RECORD_NAME);
    return MDS_OK;
}

int CGameRoot::SaveTutorialListPtr(int flags, CMDSStream* stream, const char* fieldName, CTutorialList* list,
                                   int passMask)
{
    MDSOutStream* writer = mdsrec::WriterOf(stream);
    if (!writer)
        return MDS_NO_DIRECTION;
    // The head is written for a null list as well, so that a load can tell an absent list from a
    // present one.
    mdsrec::WriteSlotHead(*writer, list != nullptr);
    if (!list)
        return MDS_OK;
    return list->LoadSave(flags, stream, fieldName, passMask);
}

int CGameRoot::LoadTutorialListPtr(int flags, CMDSStream* stream, const char* fieldName, CTutorialList*& list,
                                   int passMask)
{
    bool set = false;
    if (const int result = mdsrec::ReadSlotHead(stream, set); result != MDS_OK)
        return result;
    if (!set)
        return MDS_OK;
    // The parameter is a reference, so this also sets the caller's pointer, which is
    // m_tutorialList when called from LoadSave.
    if (!list && g_GameConfigDB)
        list = &g_GameConfigDB->tutorialList;
    if (!list)
        return MDS_ELEMENT_FAILED;   // no database to read the tutorial state into
    return list->LoadSave(flags, stream, fieldName, passMask);
}

int CGameRoot::SaveToStream(MDSOutStream* out, int passMask)
{
    CMDSStream stream(out);
    return LoadSave(MDS_SAVE | MDS_OPEN | MDS_CLOSE, &stream, "", passMask);
}

int CGameRoot::LoadFromArchive(olk::CVirtualFileSystem* archive, const char* partName, int passMask)
{
    olk::CAssertReturnScope returning;
    std::unique_ptr<Loader> loader(OpenLoader(archive, partName));
    if (!loader) {
        OLK_REPORT("%s: can't open the game part of the save\n", partName ? partName : "");
        return MDS_NO_DIRECTION;
    }
    // The stream is declared after the loader it reads from, so it is destroyed first.
    CMDSStream stream(loader.get());
    // Strict reading applies to the saved-state pass alone; a mask that combines it with other
    // bits reads leniently.
    stream.SetStrictReading(passMask == 2);
    const int result = LoadSave(MDS_LOAD | MDS_OPEN | MDS_CLOSE, &stream, "", passMask);
    if (result != MDS_OK)
        OLK_REPORT("%s: the game record did not load (code %d)\n", partName ? partName : "", result);
    return result;
}
