/*
 * Collects a game in memory, writes it as one archive into the current profile's "Saves" folder,
 * and lists, checks, loads and deletes such archives. SaveGame settles the record, fills
 * m_pendingParts and hands them to WriteArchive; only after that does the record enter m_saves and
 * the index file. Loads go through ReadSaveArchive, which opens the archive, and CheckTables,
 * which compares the fingerprints before a part reaches the game. LoadIndex must run after a
 * change of the saves folder: it reads the index and then lets the folder decide which records
 * stay. Indices into m_saves hold only until the next sort, deletion or reload.
 */
#include "game/shell/saves/CSaveManager.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/shell/app/CGameRoot.h"
#include "game/shell/saves/CProfileManager.h"
#include "game/shell/app/GameLayerSeams.h"
#include "libvorrel/core/KeywordTable.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSRecords.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/gui/windows/GUIScreen.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "libvorrel/window/BasicApp.h"
#include "libvorrel/window/DesktopWnd.h"
#include "olk/Alloc.h"
#include "olk/CFatVirtualFileSystem.h"
#include "olk/LogFacility.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <ctime>
#include <filesystem>
#include <functional>
#include <system_error>
#include <memory>

namespace {

enum { KW_SAVE_INFOS = 1, KW_END_OF_SAVE_INFOS = 2 };

constexpr int CLUSTER_SIZE = 4096;
// The save messages' texts are the save window's: a save asked for from another window (a quick save
// on the globe or in a mission) shows them in the player's words too.
constexpr const char* SAVE_TEXTS = "LoadSaveWnd";
constexpr int DIRECTORY_ENTRIES = 64;

// One table serves both ReadIndex and SaveIndex, so what is written is what is recognised. It is
// built on the first call and lives until the program ends.
KeywordTable& IndexKeywords()
{
    static KeywordTable table{{KW_SAVE_INFOS, "SAVE_INFOS"}, {KW_END_OF_SAVE_INFOS, "END_OF_SAVE_INFOS"}};
    return table;
}

// Null without an application or when its main window is not a DesktopWnd, so callers test the
// result before they touch the cursor.
GUIWndManager* MainWndManager()
{
    BasicApp* app = GetApp();
    auto* desktop = app ? dynamic_cast<DesktopWnd*>(app->GetMainWnd()) : nullptr;
    return desktop ? desktop->GetGUIWndManager() : nullptr;
}

// Only a's sort kind is consulted, so all records of the list must carry the same kind or the
// order std::sort relies on breaks. Kinds 2 and 3 put the larger time first (500 before 200), and
// equal keys fall back to the name. An unknown kind makes all records equal.
bool SaveLess(const SSaveInfo& a, const SSaveInfo& b)
{
    switch (a.sortKind) {
    case 0:
        if (a.saveType != b.saveType)
            return a.saveType < b.saveType;
        return IsNameLess(a.name, b.name);
    case 1: return IsNameLess(a.name, b.name);
    case 2:
        if (a.gameTime != b.gameTime)
            return a.gameTime > b.gameTime;
        return IsNameLess(a.name, b.name);
    case 3:
        if (a.realTime != b.realTime)
            return a.realTime > b.realTime;
        return IsNameLess(a.name, b.name);
    default: return false;
    }
}

// A record from a file names an archive to open and delete: its file name must stay in "Saves".
bool IsRecordSafe(const SSaveInfo& save)
{
    // Number 0 stands for an archive without a suffix; a negative number is never given out by
    // SaveGame, so a record with one is refused.
    return IsStoredNameSafe(save.fileName.c_str()) && save.fileNumber >= 0;
}

// The text of a record routine's output as a part.
void TakePart(MDSTextOutStream& out, const char* name, std::vector<SSavePart>& parts)
{
    SSavePart part;
    part.name = name;
    // The text is copied by its length, without relying on a terminator, and the buffer is
    // released right after; a stream may therefore be taken only once.
    const char* text = out.MemoryText();
    part.data.assign(text, text + out.MemoryTextLength());
    olk::Release(out.MemoryText());
    parts.push_back(std::move(part));
}

} // namespace

// Without an owner a static empty string is returned, which keeps the reference valid; callers
// take an empty folder as "no profile selected".
const olk::CAString& CSaveManager::GetSavesFolder() const
{
    static const olk::CAString none;
    return m_owner ? m_owner->GetSavesFolder() : none;
}

// For the file name "Test" the result ends in "Saves/Test.vfs" with number 0 and in
// "Saves/Test#2.vfs" with number 2. FindByFileName splits an entry the opposite way, so the two
// must change together.
void CSaveManager::GetArchiveName(const SSaveInfo& save, olk::CAString& out) const
{
    if (save.fileNumber == 0)
        out.Format("%s%s.vfs", GetSavesFolder().c_str(), save.fileName.c_str());
    else
        out.Format("%s%s#%d.vfs", GetSavesFolder().c_str(), save.fileName.c_str(), save.fileNumber);
}

// The sign of the result carries the case: index + 1 for a save of the same name, ~highest when
// only the file name is taken, 0 when both are free. The + 1 keeps index 0 apart from "free", and
// ~ keeps a highest number of 0 negative (-1). The names are compared in encoded form, so
// info.name must be encoded before the call.
int CSaveManager::CheckNameClash(const SSaveInfo& info) const
{
    int highest = 0;
    bool fileTaken = false;
    for (size_t i = 0; i < m_saves.size(); ++i) {
        const SSaveInfo& save = m_saves[i];
        if (save.name.encoded == info.name.encoded)
            return static_cast<int>(i) + 1;
        if (save.fileName == info.fileName) {
            fileTaken = true;
            highest = std::max(highest, save.fileNumber);
        }
    }
    return fileTaken ? ~highest : 0;
}

namespace {

CSaveManager::RealTimeSource g_realTimeSource = nullptr;

}   // namespace

// Null brings back the C library's clock.
void CSaveManager::SetRealTimeSource(RealTimeSource source)
{
    g_realTimeSource = source;
}

int32_t CSaveManager::CurrentRealTime()
{
    return g_realTimeSource ? g_realTimeSource() : static_cast<int32_t>(std::time(nullptr));
}

// The archive is in place before the list, the index and the profile's time change, so a failed
// save leaves all three as they were. A file name passed in replaces the one made from the text,
// but still goes through CheckNameClash and may get a number.
bool CSaveManager::SaveGame(const olk::CLocString& name, CGUIWnd* parent, int saveType, bool overwrite,
                            const olk::CAString& fileName)
{
    if (!m_owner || GetSavesFolder().IsEmpty())
        return false;
    SSaveInfo info;
    info.name = name;
    // CheckNameClash compares the encoded form, so it has to be made from the text first.
    info.name.EncodeText();
    // Taken once: the same value goes into the record and later to SetLastModified, so
    // FindByRealTime can find this save by the profile's time.
    info.realTime = CurrentRealTime();

    olk::CVirtualFileSystem workingDirectory;
    const olk::CAString& folder = GetSavesFolder();
    if (!workingDirectory.DirectoryExists(folder.c_str()) && workingDirectory.MakeDir(folder.c_str(), false) != 0) {
        OLK_REPORT("%s: can't create directory\n", folder.c_str());
        return false;
    }
    if (fileName.IsEmpty())
        MakeFileNameFromText(info.name.GetText(), info.fileName);
    else
        info.fileName = fileName;
    // Covers a passed file name as well as a made one, and also stops a name without text, whose
    // file name would be empty.
    if (!IsStoredNameSafe(info.fileName.c_str()))
        return false;

    // The clash is decoded below: a positive value names the save to replace, a negative one leads
    // to the next free number.
    const int clash = CheckNameClash(info);
    int target = -1;   // the existing save that is replaced
    if (clash > 0) {
        target = clash - 1;
        // Only the answer 2 (OK) goes on. Without a parent window the answer is 0, so replacing a
        // save then needs overwrite set.
        if (!overwrite && AskOnWindow(parent, 3, "ID_CAPTION_OVERWRITE_SAVE", "ID_BODY_TEXT_OVERWRITE_SAVE", SAVE_TEXTS) != 2) {
            DiscardParts();
            return false;
        }
        // The old file name and number are kept so that the rename in WriteArchive lands on the
        // same archive and no second one appears beside it.
        const SSaveInfo& existing = m_saves[static_cast<size_t>(target)];
        info.name = existing.name;
        info.fileName = existing.fileName;
        info.fileNumber = existing.fileNumber;
    } else if (clash < 0) {
        // With "A_b" stored under the numbers 0 and 2, the clash is ~2 = -3, and ~(-3) + 1 gives
        // 3. A single "A_b" with number 0 gives -1 and so number 1.
        info.fileNumber = ~clash + 1;
    }

    GUIWndManager* manager = MainWndManager();
    if (manager)
        manager->SetBusyCursor();
    CGameRoot* root = m_owner->GetGameRoot();
    if (root && root->GetStratGame())
        info.gameTime = root->GetStratGame()->GetClockTime();
    info.tablesFingerprint = CurrentTablesFingerprint();
    // The record is turned into text here, so the name, times and fingerprint must be set by now;
    // a field changed later would be in the list but not in the archive.
    AddInfoPart(info, saveType);
    // The chain stops at the first part that fails. Only save type 1 holds a mission, and it needs
    // a running tactical game.
    bool written = AddStrategicPart() && AddGameRootPart() && (saveType != 1 || AddTacticalPart());
    written = written && WriteArchive(info);
    // The parts are a member and the Add methods append to it, so they are dropped on success and
    // failure alike; otherwise the next archive would begin with this one's parts.
    DiscardParts();
    if (!written) {
        if (manager)
            manager->SetDefaultCursor();
        ShowFailure(parent, "ID_BODY_TEXT_SAVE_FAILED");
        return false;
    }
    // The record sorts as the list does, so that a later sort compares every pair alike.
    info.sortKind = m_listSortKind;
    // A replaced record keeps its index and a new one goes to the end. The list is not sorted
    // here, so existing indices stay valid until the next Sort.
    if (target >= 0)
        m_saves[static_cast<size_t>(target)] = info;
    else
        m_saves.push_back(info);
    SaveIndex();
    m_owner->SetLastModified(info.realTime);
    if (manager)
        manager->SetDefaultCursor();
    return true;
}

// Nothing is shown without a parent window; the caller still learns of the failure from SaveGame's
// result.
void CSaveManager::ShowFailure(CGUIWnd* parent, const char* bodyKey)
{
    if (parent)
        AskOnWindow(parent, 2, "ID_CAPTION_SAVE_FAILED", bodyKey, SAVE_TEXTS);
}

// The type is set before the record is written so that the archive holds it. The record is taken
// by reference because SaveGame puts the same one into the list.
void CSaveManager::AddInfoPart(SSaveInfo& save, int saveType)
{
    save.saveType = saveType;
    MDSTextOutStream out(true);
    save.Write(out);
    TakePart(out, "info", m_pendingParts);
}

bool CSaveManager::AddStrategicPart()
{
    CGameRoot* root = m_owner ? m_owner->GetGameRoot() : nullptr;
    CStratGameSeam* strat = root ? root->GetStratGame() : nullptr;
    if (!strat)
        return false;
    MDSTextOutStream out(true);
    CMDSStream stream(&out);
    const int result = strat->LoadSave(MDS_SAVE | MDS_OPEN | MDS_CLOSE, &stream, "", 2);
    // Taken even when the layer reported a failure, because TakePart also releases the stream's
    // buffer; SaveGame then discards the part.
    TakePart(out, "strat_game", m_pendingParts);
    return result == MDS_OK;
}

// Unlike the two layers, the game root writes straight to the text stream, without a CMDSStream
// around it.
bool CSaveManager::AddGameRootPart()
{
    CGameRoot* root = m_owner ? m_owner->GetGameRoot() : nullptr;
    if (!root)
        return false;
    MDSTextOutStream out(true);
    const int result = root->SaveToStream(&out, 2);
    TakePart(out, "zun_game", m_pendingParts);
    return result == MDS_OK;
}

// Fails without a tactical game, and with it the whole save of type 1.
bool CSaveManager::AddTacticalPart()
{
    CGameRoot* root = m_owner ? m_owner->GetGameRoot() : nullptr;
    CTactGameSeam* tact = root ? root->GetTactGame() : nullptr;
    if (!tact)
        return false;
    MDSTextOutStream out(true);
    CMDSStream stream(&out);
    const int result = tact->LoadSave(MDS_SAVE | MDS_OPEN | MDS_CLOSE, &stream, "", 2);
    TakePart(out, "tact_game", m_pendingParts);
    return result == MDS_OK;
}

// Expects the parts in m_pendingParts. They go into a temporary archive next to the target, are
// read back and compared, and only then is the file renamed over the old save; a failure at any
// step before leaves the old archive untouched.
bool CSaveManager::WriteArchive(const SSaveInfo& save)
{
    olk::CAString name;
    GetArchiveName(save, name);
    olk::CAString temporary;
    // The temporary name ends in ".vfs.tmp", so a file left behind by an interrupted save does not
    // fit the "*.vfs" pattern of ScanSaveFolder.
    temporary.Format("%s.tmp", name.c_str());
    int64_t total = 0;
    for (const SSavePart& part : m_pendingParts)
        total += static_cast<int64_t>(part.data.size());
    // Each part can leave its last cluster partly filled, hence one extra cluster per part. Parts
    // of 5000, 10000 and 100 bytes need 2 + 3 + 1 = 6 clusters; the formula gives 3 + 15100 / 4096
    // = 3 + 3 = 6. Compression is not counted on.
    const int clusters = static_cast<int>(m_pendingParts.size() + static_cast<size_t>(total / CLUSTER_SIZE));

    // The failures of the disk are the machine's: they are logged, and the old save stays.
    olk::CAssertReturnScope returning;
    olk::CVirtualFileSystem workingDirectory;
    bool written = true;
    {
        // The inner block ends this archive's life before the same file is opened again for the
        // check.
        olk::CFatVirtualFileSystem archive(temporary.c_str(), olk::VFS_READ | olk::VFS_WRITE | olk::VFS_CREATE,
                                           clusters, CLUSTER_SIZE, DIRECTORY_ENTRIES);
        if (!archive.IsValid()) {
            OLK_REPORT("\"%s\": can't create save filesystem\n", temporary.c_str());
            written = false;
        }
        for (size_t i = 0; written && i < m_pendingParts.size(); ++i) {
            const SSavePart& part = m_pendingParts[i];
            const int handle = archive.Open(part.name.c_str(), olk::VFS_READ | olk::VFS_WRITE | olk::VFS_COMPRESSED);
            if (handle < 0) {
                OLK_REPORT("\"%s\": can't create save file", part.name.c_str());
                written = false;
                break;
            }
            const int size = static_cast<int>(part.data.size());
            if (archive.Write(handle, part.data.data(), size) != size) {
                OLK_REPORT("\"%s\": error during writing data to savefile", part.name.c_str());
                written = false;
            }
            // The handle is closed after a failed write too, and a failing close fails the save,
            // since data may still be under way until then.
            if (archive.Close(handle) != 0)
                written = false;
        }
    }
    // The archive completes its directory and digest as it goes; reading every part back proves
    // that the disk took all of it before it replaces the old save.
    if (written) {
        olk::CFatVirtualFileSystem check(temporary.c_str(), olk::VFS_READ);
        written = check.IsValid();
        for (size_t i = 0; written && i < m_pendingParts.size(); ++i) {
            const SSavePart& part = m_pendingParts[i];
            const int handle = check.Open(part.name.c_str(), olk::VFS_READ);
            // One byte more than the part is asked for, so a stored part that is too long shows
            // up: for 100 bytes the read asks for 101 and must return exactly 100. The extra byte
            // also keeps the buffer from being empty for an empty part.
            std::vector<uint8_t> back(part.data.size() + 1);
            const int size = static_cast<int>(part.data.size());
            written = handle >= 0 && check.Read(handle, back.data(), size + 1) == size &&
                      std::memcmp(back.data(), part.data.data(), part.data.size()) == 0;
            if (handle >= 0)
                check.Close(handle);
        }
        if (!written)
            OLK_REPORT("\"%s\": the save did not read back as written\n", temporary.c_str());
    }
    // Renamed as written: an archive whose name differs only in case is another save's.
    std::error_code error;
    // The rename replaces an existing file of that name. The overload with an error code is used
    // so that a failure comes back as a value and not as an exception.
    if (written)
        std::filesystem::rename(temporary.c_str(), name.c_str(), error);
    if (written && error) {
        OLK_REPORT("\"%s\": can't replace the save\n", name.c_str());
        written = false;
    }
    if (!written)
        workingDirectory.Remove(temporary.c_str());
    return written;
}

// The common way into an archive for loads and checks. The callback runs only with a valid archive
// and may use the pointer only during the call, since the archive closes on return. Its result
// becomes the result of the method.
bool CSaveManager::ReadSaveArchive(const SSaveInfo& save, const std::function<bool(olk::CVirtualFileSystem*)>& read)
{
    CGameRoot* root = m_owner ? m_owner->GetGameRoot() : nullptr;
    if (!root)
        return false;
    olk::CAString name;
    GetArchiveName(save, name);
    // A save is outside input: a bad one fails the load, logged, and the game goes on.
    olk::CAssertReturnScope returning;
    olk::CVirtualFileSystem workingDirectory;
    // The record is tested first, so a file name that fails the rules is never looked up on the
    // disk; the path built above then serves only the report.
    if (!IsRecordSafe(save) || workingDirectory.FileExists(name.c_str()) != 1) {
        OLK_REPORT("\"%s\": can't open file\n", name.c_str());
        return false;
    }
    olk::CFatVirtualFileSystem archive(name.c_str(), olk::VFS_READ);
    return archive.IsValid() && read(&archive);
}

// Empty while there is no configuration database. A save written then has no fingerprint, and
// CheckTables accepts it later.
olk::CAString CSaveManager::CurrentTablesFingerprint()
{
    return g_GameConfigDB ? g_GameConfigDB->TablesFingerprint() : olk::CAString();
}

bool CSaveManager::CheckTables(olk::CVirtualFileSystem* archive)
{
    // The state of a save indexes the rows of the tables it was written with: another set of
    // tables would give its items, units and buildings the templates of other rows. A save
    // without a fingerprint was written before the game kept one and is taken as it is.
    SSaveInfo info;
    // The fingerprint comes from the archive that is about to be loaded, not from the list's
    // record, which may have been read from the index.
    if (info.ReadFromArchive(archive) != 0)
        return false;
    // Letter case is ignored: "AB12" and "ab12" name the same tables.
    if (info.tablesFingerprint.IsEmpty() || strcasecmp(info.tablesFingerprint.c_str(), CurrentTablesFingerprint().c_str()) == 0)
        return true;
    // Lets the caller tell this refusal from other failures. The load methods clear it first, so a
    // mark from an earlier attempt does not linger.
    m_refusedForTables = true;
    OLK_REPORT("the save was written with other configuration tables (%s, these are %s); not loaded\n",
               info.tablesFingerprint.c_str(), CurrentTablesFingerprint().c_str());
    return false;
}

// Reads the strategic and the game root parts; a mission in the save is loaded separately by
// LoadTacticalGame. The second part is read even when the first failed, and both must succeed.
// After a false result, parts of the running game may already have been replaced.
bool CSaveManager::LoadGame(const SSaveInfo& save)
{
    m_refusedForTables = false;
    return ReadSaveArchive(save, [this](olk::CVirtualFileSystem* archive) {
        if (!CheckTables(archive))
            return false;
        const int strategic = LoadStrategicPart(archive);
        const int gameRoot = LoadGameRootPart(archive);
        return strategic == MDS_OK && gameRoot == MDS_OK;
    });
}

// Makes the checks of a load without changing the game. For a mission it looks only for the
// presence of "tact_game", not at its content.
bool CSaveManager::CanLoad(const SSaveInfo& save, bool tactical)
{
    m_refusedForTables = false;
    return ReadSaveArchive(save, [this, tactical](olk::CVirtualFileSystem* archive) {
        if (!CheckTables(archive))
            return false;
        if (!tactical)
            return true;
        const int handle = archive->Open("tact_game", olk::VFS_READ);
        if (handle < 0) {
            OLK_REPORT("tact_game: the save holds no mission\n");
            return false;
        }
        archive->Close(handle);
        return true;
    });
}

bool CSaveManager::CanLoadSelected(bool tactical)
{
    if (m_selectedSave < 0 || m_selectedSave >= GetSaveCount())
        return false;
    return CanLoad(m_saves[static_cast<size_t>(m_selectedSave)], tactical);
}

bool CSaveManager::LoadTacticalGame(const SSaveInfo& save)
{
    m_refusedForTables = false;
    return ReadSaveArchive(save, [this](olk::CVirtualFileSystem* archive) {
        return CheckTables(archive) && LoadTacticalPart(archive) == MDS_OK;
    });
}

namespace {

// Reads one part into a layer that already exists and is not owned here. A missing part and a
// missing layer give the same code, MDS_NO_DIRECTION, so callers need to compare only with MDS_OK.
int LoadLayerPart(olk::CVirtualFileSystem* archive, CGameLayer* layer, const char* partName)
{
    olk::CAssertReturnScope returning;
    std::unique_ptr<Loader> loader(OpenLoader(archive, partName));
    if (!loader || !layer) {
        OLK_REPORT("%s: can't open the part of the save\n", partName);
        return MDS_NO_DIRECTION;
    }
    // Declared after the loader it reads from, so it is destroyed before it.
    CMDSStream stream(loader.get());
    stream.SetStrictReading(true);
    const int result = layer->LoadSave(MDS_LOAD | MDS_OPEN | MDS_CLOSE, &stream, "", 2);
    if (result != MDS_OK)
        OLK_REPORT("%s: the record did not load (code %d)\n", partName, result);
    return result;
}

} // namespace

int CSaveManager::LoadStrategicPart(olk::CVirtualFileSystem* archive)
{
    CGameRoot* root = m_owner ? m_owner->GetGameRoot() : nullptr;
    return LoadLayerPart(archive, root ? root->GetStratGame() : nullptr, "strat_game");
}

int CSaveManager::LoadGameRootPart(olk::CVirtualFileSystem* archive)
{
    CGameRoot* root = m_owner ? m_owner->GetGameRoot() : nullptr;
    if (!root)
        return MDS_NO_DIRECTION;
    const int result = root->LoadFromArchive(archive, "zun_game", 2);
    // Has to follow the load, and runs whatever the load's result was; the result of the load is
    // what is returned.
    root->ResolveMissionAfterLoad(2);
    return result;
}

// The tactical game must have been created before this call, as a null layer fails in
// LoadLayerPart.
int CSaveManager::LoadTacticalPart(olk::CVirtualFileSystem* archive)
{
    CGameRoot* root = m_owner ? m_owner->GetGameRoot() : nullptr;
    return LoadLayerPart(archive, root ? root->GetTactGame() : nullptr, "tact_game");
}

bool CSaveManager::LoadGameAt(int index)
{
    // Cleared here as well, because a bad index returns before LoadGame could do it.
    m_refusedForTables = false;
    if (index < 0 || index >= GetSaveCount())
        return false;
    return LoadGame(m_saves[static_cast<size_t>(index)]);
}

bool CSaveManager::LoadSelected()
{
    m_refusedForTables = false;
    // SelectSave checked the index when it was set, but the list may have shrunk since, so the
    // range is tested again.
    if (m_selectedSave < 0 || m_selectedSave >= GetSaveCount()) {
        olk::CAssertReturnScope returning;
        OLK_REPORT("Can't load game. %i is not a valid index of saved game.\n", m_selectedSave);
        return false;
    }
    return LoadGame(m_saves[static_cast<size_t>(m_selectedSave)]);
}

bool CSaveManager::LoadSelectedTactical()
{
    m_refusedForTables = false;
    if (m_selectedSave < 0 || m_selectedSave >= GetSaveCount()) {
        olk::CAssertReturnScope returning;
        OLK_REPORT("Can't load game. %i is not a valid index of saved game.\n", m_selectedSave);
        return false;
    }
    return LoadTacticalGame(m_saves[static_cast<size_t>(m_selectedSave)]);
}

// Uses the record that QuickSaveExists stored, so that method must have returned true for the
// current profile first.
bool CSaveManager::LoadQuickSave()
{
    return LoadGame(m_quickSave);
}

bool CSaveManager::LoadQuickSaveTactical()
{
    return LoadTacticalGame(m_quickSave);
}

// More than a question: on success it also refreshes m_quickSave, which the quick load methods
// use. The archive must open and its info must read; a file that merely exists is not enough.
bool CSaveManager::QuickSaveExists()
{
    if (GetSavesFolder().IsEmpty())
        return false;
    olk::CAString name;
    name.Format("%s%s.vfs", GetSavesFolder().c_str(), QUICK_SAVE_FILE);
    olk::CVirtualFileSystem workingDirectory;
    if (workingDirectory.FileExists(name.c_str()) != 1)
        return false;
    olk::CAssertReturnScope returning;
    olk::CFatVirtualFileSystem archive(name.c_str(), olk::VFS_READ);
    SSaveInfo info;
    if (!archive.IsValid() || info.ReadFromArchive(&archive) != 0)
        return false;
    // The record's own file name is not trusted: the quick save is the archive it was read from.
    info.fileName = QUICK_SAVE_FILE;
    info.fileNumber = 0;
    m_quickSave = info;
    return true;
}

// The record goes also when its archive is already gone or its file name fails the check; in the
// latter case no file is touched. Only a removal that fails keeps the record.
void CSaveManager::DeleteSave(int index)
{
    if (index < 0 || index >= GetSaveCount())
        return;
    olk::CAString name;
    GetArchiveName(m_saves[static_cast<size_t>(index)], name);
    olk::CVirtualFileSystem workingDirectory;
    if (IsRecordSafe(m_saves[static_cast<size_t>(index)]) && workingDirectory.FileExists(name.c_str()) == 1 &&
        workingDirectory.Remove(name.c_str()) != 0) {
        // The archive stays; so does its record.
        OLK_REPORT("\"%s\": can't delete file\n", name.c_str());
        return;
    }
    // Later records move down by one: after deleting index 2, the former 3 is 2.
    m_saves.erase(m_saves.begin() + index);
    SaveIndex();
}

// Empties only the list in memory; the archives and the index file stay.
void CSaveManager::Clear()
{
    m_saves.clear();
}

// Accepts any number of SAVE_INFOS groups, each with a count and that many records, up to
// END_OF_SAVE_INFOS. On false the vector may hold the records read so far, so the caller has to
// drop it.
bool CSaveManager::ReadIndex(Loader& loader, std::vector<SSaveInfo>& saves)
{
    loader.SetKeywordTable(IndexKeywords());
    SSaveInfo block;   // a block that lacks a keyword inherits the value of the block before
    for (;;) {
        const int keyword = loader.ReadKeyword();
        if (keyword == KW_END_OF_SAVE_INFOS)
            return true;
        // Another keyword or the end of the input becomes -1 and shares the error path with a
        // negative count.
        const int count = keyword == KW_SAVE_INFOS ? loader.ReadInt() : -1;
        if (count < 0) {
            const char* token = loader.LastWord();
            OLK_REPORT("\"%s\": parse error (%s)\n", loader.FileName() ? loader.FileName() : "", token ? token : "");
            return false;
        }
        for (int i = 0; i < count; ++i) {
            if (block.Read(loader) != 0)
                return false;
            block.found = true;
            // A refused record does not end the reading. If its archive is in the folder,
            // ScanSaveFolder still adds it under its real file name.
            if (IsRecordSafe(block))
                saves.push_back(block);
            else
                OLK_REPORT("\"%s\": a save with a bad FILENAME is left out\n", loader.FileName() ? loader.FileName() : "");
        }
        // Reading the records may have put their own keyword table in place, so the index's is set
        // again before the next keyword.
        loader.SetKeywordTable(IndexKeywords());
    }
}

void CSaveManager::LoadIndex()
{
    m_saves.clear();
    const olk::CAString& folder = GetSavesFolder();
    if (folder.IsEmpty())
        return;
    olk::CAString path;
    path.Format("%s%s", folder.c_str(), INDEX_FILE);
    olk::CVirtualFileSystem workingDirectory;
    if (workingDirectory.FileExists(path.c_str()) == 1) {
        olk::CAssertReturnScope returning;
        std::unique_ptr<Loader> loader(OpenLoader(&workingDirectory, path.c_str()));
        // Read into a separate list and swapped in only when complete, so a broken index leaves
        // m_saves empty and the scan rebuilds it from the archives.
        std::vector<SSaveInfo> saves;
        if (!loader)
            OLK_REPORT("\"%s\": can't open file\n", path.c_str());
        else if (ReadIndex(*loader, saves))
            m_saves.swap(saves);
        else
            OLK_REPORT("\"%s\": not used; the saves are taken from their archives\n", path.c_str());
    }
    ScanSaveFolder();
    // Gives every record, read or scanned, the same sort kind before sorting, as SaveLess
    // requires.
    SetSortKind(m_sortKind);
}

// Splits an entry as GetArchiveName joins it: "Test#2.vfs" gives "Test" and 2, "Test.vfs" gives
// "Test" and 0. The last '#' counts because a stored name may contain one itself, and a suffix
// that is no number counts as 0.
int CSaveManager::FindByFileName(const char* entry) const
{
    char base[256] = {};
    olk::SplitPath(entry, nullptr, base, nullptr, 0, sizeof(base), 0);
    int number = 0;
    if (char* hash = std::strrchr(base, '#')) {
        *hash = 0;
        int value = 0;
        if (std::sscanf(hash + 1, "%i", &value) == 1)
            number = value;
    }
    for (size_t i = 0; i < m_saves.size(); ++i)
        if (m_saves[i].fileName == base && m_saves[i].fileNumber == number)
            return static_cast<int>(i);
    return -1;
}

// The name is split as in FindByFileName, so the record added here is found again by its entry.
// Names that break the rules are passed over before the archive is opened.
void CSaveManager::AddSaveFromArchive(const char* entry)
{
    char base[256] = {};
    olk::SplitPath(entry, nullptr, base, nullptr, 0, sizeof(base), 0);
    int number = 0;
    if (char* hash = std::strrchr(base, '#')) {
        *hash = 0;
        if (std::sscanf(hash + 1, "%i", &number) != 1)
            number = 0;
    }
    if (!IsStoredNameSafe(base) || number < 0)
        return;
    olk::CAString path;
    path.Format("%s%s", GetSavesFolder().c_str(), entry);
    olk::CAssertReturnScope returning;
    olk::CFatVirtualFileSystem archive(path.c_str(), olk::VFS_READ);
    SSaveInfo info;
    if (!archive.IsValid() || info.ReadFromArchive(&archive) != 0) {
        OLK_REPORT("\"%s\": not a save game; left out of the list\n", path.c_str());
        return;
    }
    // The save is the archive it was found as, whatever its "info" says: loading and deleting it
    // must reach this file and no other.
    info.fileName = base;
    info.fileNumber = number;
    info.found = true;
    m_saves.push_back(info);
}

// Matches the list with the folder in three steps: mark the records whose archive is there, add
// archives without a record, remove records without an archive. If the folder cannot be opened, no
// record is marked and the list ends up empty.
void CSaveManager::ScanSaveFolder()
{
    for (SSaveInfo& save : m_saves)
        save.found = false;
    const size_t listed = m_saves.size();
    olk::CVirtualFileSystem workingDirectory;
    olk::CVirtualFileSystem::SDirectory dir;
    std::vector<std::string> unlisted;
    if (workingDirectory.OpenDir(GetSavesFolder().c_str(), "*.vfs", dir)) {
        while (olk::CVirtualFileSystem::SFileInfo* info = workingDirectory.ReadDir(dir)) {
            if (!info->isFile)
                continue;
            const int index = FindByFileName(info->name);
            if (index >= 0 && static_cast<size_t>(index) < listed)
                m_saves[static_cast<size_t>(index)].found = true;
            else if (index < 0)
                unlisted.emplace_back(info->name);
        }
        workingDirectory.CloseDir(dir);
    }
    // Sorted so that the order of adding does not depend on the file system.
    std::sort(unlisted.begin(), unlisted.end());
    // Looked up once more because two entries can yield the same name and number, as "A.vfs" and
    // "A#0.vfs" do; once one is listed, the other is skipped.
    for (const std::string& entry : unlisted)
        if (FindByFileName(entry.c_str()) < 0)
            AddSaveFromArchive(entry.c_str());
    RemoveMissingSaves();
}

// Relies on the found marks, so it is of use only after ScanSaveFolder has renewed them. The order
// of the remaining records is kept.
void CSaveManager::RemoveMissingSaves()
{
    m_saves.erase(std::remove_if(m_saves.begin(), m_saves.end(), [](const SSaveInfo& save) { return !save.found; }),
                  m_saves.end());
}

bool CSaveManager::SaveIndex()
{
    const olk::CAString& folder = GetSavesFolder();
    if (folder.IsEmpty())
        return false;
    olk::CAString path;
    path.Format("%s%s", folder.c_str(), INDEX_FILE);
    olk::CVirtualFileSystem workingDirectory;
    std::unique_ptr<MDSOutStream> out(CreateMDSOutStream(&workingDirectory, path, false, false));
    if (!out) {
        OLK_REPORT("\"%s\": can't save info\n", path.c_str());
        return false;
    }
    out->WriteHeader("");
    out->SetKeywordTable(IndexKeywords());
    // ReadIndex reads exactly this many records, so the count and the loop below must cover the
    // same list.
    out->WriteKeywordInt(KW_SAVE_INFOS, GetSaveCount());
    out->IncIndent();
    for (const SSaveInfo& save : m_saves)
        save.Write(*out);
    out->DecIndent();
    // The records may have set a keyword table of their own, so the index's is needed again for
    // the closing line.
    out->SetKeywordTable(IndexKeywords());
    out->WriteKeywordLine(KW_END_OF_SAVE_INFOS);
    return !out->WriteFailed();
}

// The kind is stored in each record for SaveLess and in m_listSortKind for records that SaveGame
// adds later. m_sortKind, which LoadIndex passes in, becomes 3 whatever the kind, so the next
// reload sorts by real time, newest first.
void CSaveManager::SetSortKind(int kind)
{
    for (SSaveInfo& save : m_saves)
        save.sortKind = kind;
    m_listSortKind = kind;
    m_sortKind = 3;
    Sort();
}

// Moves records, so an index taken before the call may name another save afterwards.
void CSaveManager::Sort()
{
    std::sort(m_saves.begin(), m_saves.end(), SaveLess);
}

// An index outside the list is ignored and the earlier selection stays.
void CSaveManager::SelectSave(int index)
{
    if (index >= 0 && index < GetSaveCount())
        m_selectedSave = index;
}

int CSaveManager::GetSelectedSaveType() const
{
    if (m_selectedSave < 0 || m_selectedSave >= GetSaveCount())
        return 0;
    return m_saves[static_cast<size_t>(m_selectedSave)].saveType;
}

// Needs the exact second. When several saves share it, the first in the current order is returned;
// -1 when none has it.
int CSaveManager::FindByRealTime(int time) const
{
    for (size_t i = 0; i < m_saves.size(); ++i)
        if (m_saves[i].realTime == time)
            return static_cast<int>(i);
    return -1;
}
