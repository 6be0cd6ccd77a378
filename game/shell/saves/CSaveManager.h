#pragma once

// The save games of the current profile. Each save is one archive "<file name>.vfs" (or
// "<file name>#<number>.vfs") in the profile's "Saves" folder with the parts "info" (its
// description), "strat_game" (the strategic game), "zun_game" (the game root) and, for a save made
// in a mission, "tact_game"; "savenfo.txt" beside them indexes them. The manager keeps the list,
// writes, loads and deletes saves, answers whether a quick save exists and keeps the list in step
// with the archives on disk.
//
// A save is written to "<archive>.tmp", checked by reading it back and only then renamed over the
// archive: a write that fails (a full disk) leaves the old save as it was and answers false after
// the message dialog. Indexes and archives are outside input: they are read inside the base
// library's returning report scope, and a bad one is logged and skipped. File names from the files
// are accepted only as non-empty [A-Za-z0-9_#] runs of at most 64 bytes. Owned by the profile
// manager. Main thread only.

#include "game/shell/saves/SSaveInfo.h"
#include "olk/CAString.h"
#include "olk/CLocString.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class CGUIWnd;
class CProfileManager;
class Loader;
namespace olk { class CVirtualFileSystem; }

// One part collected for the archive being written.
struct SSavePart
{
    olk::CAString name;
    std::vector<uint8_t> data;
};

class CSaveManager
{
public:
    static constexpr const char* INDEX_FILE = "savenfo.txt";
    static constexpr const char* QUICK_SAVE_FILE = "quicksave";
    static constexpr const char* AUTO_SAVE_FILE = "autosave";

    CSaveManager() = default;
    ~CSaveManager() = default;
    CSaveManager(const CSaveManager&) = delete;
    CSaveManager& operator=(const CSaveManager&) = delete;

    void SetOwner(CProfileManager* owner) { m_owner = owner; }

    // Writes a save: type 0 strategic, 1 in a mission (adds "tact_game"). A save of the same name is
    // replaced when overwrite is set, else only after the player answers OK on the parent window
    // (without a parent window it is not). An empty file name is made from the name. True when the
    // save was written; false, with the list and the disk as they were, when it was declined or
    // failed.
    bool SaveGame(const olk::CLocString& name, CGUIWnd* parent, int saveType, bool overwrite,
                  const olk::CAString& fileName);

    // The strategic side ("strat_game", then "zun_game") of the selected save, the quick save or a
    // record; the tactical side ("tact_game"). False when there is no game root, the selection is
    // outside the list, the archive does not open, its "info" does not read, it was written with
    // configuration tables other than the running game's (its fingerprint differs; nothing is
    // loaded and WasRefusedForTables answers true) or a part does not load (logged).
    bool LoadSelected();
    bool LoadSelectedTactical();
    bool LoadQuickSave();
    bool LoadQuickSaveTactical();
    bool LoadGame(const SSaveInfo& save);
    bool LoadTacticalGame(const SSaveInfo& save);
    // True when the last load was refused because the save's tables differ; the player is told
    // with the text of TABLES_DIFFER_TEXT.
    bool WasRefusedForTables() const { return m_refusedForTables; }
    static constexpr const char* TABLES_DIFFER_TEXT = "ID_BODY_TEXT_SAVE_TABLES_DIFFER";
    // The fingerprint of the running game's configuration tables; empty without a database.
    static olk::CAString CurrentTablesFingerprint();
    // The clock a save's real time is read from (seconds; by default the C library's time). A
    // run that must write the same bytes for the same game (tests, replays) sets its own; null
    // brings back the default.
    using RealTimeSource = int32_t (*)();
    static void SetRealTimeSource(RealTimeSource source);
    static int32_t CurrentRealTime();
    bool LoadGameAt(int index);
    // Whether a save can be loaded at all, asked before a running game is left for it: its archive
    // opens, its "info" reads and carries the running game's tables (else WasRefusedForTables
    // answers true) and, for a mission, it holds "tact_game". Nothing is loaded. The selected save:
    // false for a selection outside the list.
    bool CanLoad(const SSaveInfo& save, bool tactical);
    bool CanLoadSelected(bool tactical);
    bool CanLoadQuickSave(bool tactical) { return CanLoad(m_quickSave, tactical); }
    // The parts' record codes: 0, or the first failing code (-1 when the part does not open).
    int LoadStrategicPart(olk::CVirtualFileSystem* archive);
    int LoadGameRootPart(olk::CVirtualFileSystem* archive);
    int LoadTacticalPart(olk::CVirtualFileSystem* archive);

    // True when "quicksave.vfs" is in the saves folder and its "info" reads; the quick-save record
    // then holds it.
    bool QuickSaveExists();
    const SSaveInfo& GetQuickSave() const { return m_quickSave; }

    // Removes the archive and the record and rewrites the index; an archive already gone only
    // drops its record. Nothing for an index outside the list.
    void DeleteSave(int index);
    // Reads the index of the current profile's saves folder (a bad index counts as absent), adds the
    // archives it lacks from their "info", drops the saves whose archive is gone, sorts.
    void LoadIndex();
    // Writes "savenfo.txt"; false (reported) when it cannot.
    bool SaveIndex();
    // Empties the list (no profile is current).
    void Clear();

    // Every record takes the kind (0 type, 1 name, 2 game time, 3 real time) and the list is sorted.
    // The stored kind of a reloaded list stays 3.
    void SetSortKind(int kind);
    void Sort();   // by the kinds the records carry

    const std::vector<SSaveInfo>& GetSaveList() const { return m_saves; }
    int GetSaveCount() const { return static_cast<int>(m_saves.size()); }
    SSaveInfo* GetSave(int index) { return &m_saves[static_cast<size_t>(index)]; }   // no range check
    void SelectSave(int index);   // outside the list: no change
    int GetSelectedSave() const { return m_selectedSave; }
    int GetSelectedSaveType() const;   // 0 when the selection is outside the list
    int FindByRealTime(int time) const;   // -1 when none
    // The first save with the file name and number of an archive entry ("Name#2.vfs"); -1 when none.
    int FindByFileName(const char* entry) const;
    // The saves folder and "<file name>.vfs" or "<file name>#<number>.vfs".
    void GetArchiveName(const SSaveInfo& save, olk::CAString& out) const;
    // Opens the archive of a save inside a returning report scope and hands it to `read`; false
    // without a game root, for an unsafe record, a missing file or an invalid archive.
    bool ReadSaveArchive(const SSaveInfo& save, const std::function<bool(olk::CVirtualFileSystem*)>& read);
    const olk::CAString& GetSavesFolder() const;

private:
    int CheckNameClash(const SSaveInfo& info) const;
    // True when the save's "info" reads and carries no fingerprint or the running game's.
    bool CheckTables(olk::CVirtualFileSystem* archive);
    bool ReadIndex(Loader& loader, std::vector<SSaveInfo>& saves);
    void ScanSaveFolder();
    void AddSaveFromArchive(const char* path);
    void RemoveMissingSaves();
    void AddInfoPart(SSaveInfo& save, int saveType);
    bool AddStrategicPart();
    bool AddGameRootPart();
    bool AddTacticalPart();
    bool WriteArchive(const SSaveInfo& save);
    void DiscardParts() { m_pendingParts.clear(); }
    void ShowFailure(CGUIWnd* parent, const char* bodyKey);

    CProfileManager* m_owner = nullptr;   // not owned
    std::vector<SSavePart> m_pendingParts;
    std::vector<SSaveInfo> m_saves;
    SSaveInfo m_quickSave;
    int m_selectedSave = -1;
    int m_sortKind = 3;       // what a reloaded list is sorted by
    int m_listSortKind = 3;   // what the list was last sorted by
    bool m_refusedForTables = false;
};
