#pragma once

// The player profiles. Each profile is a folder of its own under "Profiles" in the working
// directory, holding "profilenfo.txt" (its description), "options.txt", "GUIMaps.txt" and the
// sub-folder "Saves" with the save games. "Profiles/profilesnfo.txt" lists the profiles and names
// the current one. The manager keeps the list and the current profile, creates, selects, deletes
// and sorts profiles, and owns what belongs to a profile: the save manager, the option list and
// the key-map list.
//
// The profile files are the player's, and others can send them: they are read inside the base
// library's returning report scope, so a bad file is logged and counts as absent (the list is
// rebuilt from the folders), never a crash or the end of the program. Folder names from the files
// are accepted only as non-empty runs of [A-Za-z0-9_#] of at most 64 bytes, so no path leaves
// "Profiles". Names are case-sensitive. Main thread only.

#include "game/shell/screens/CGUIMapList.h"
#include "game/shell/app/CKeyBindings.h"
#include "game/shell/screens/COptionList.h"
#include "olk/CAString.h"
#include "olk/CLocString.h"

#include <memory>
#include <vector>

class CGameRoot;
class CGUIWnd;
class CSaveManager;
class Loader;
class MDSOutStream;

// The longest folder or file name that a name from a file or from the player may give.
constexpr int MAX_STORED_NAME_LENGTH = 64;

// The wide text as a file or folder name: ASCII letters and digits kept, every other unit '_';
// appended to target, whose appended part is cut to MAX_STORED_NAME_LENGTH bytes.
void MakeFileNameFromText(const olk::CWString& text, olk::CAString& target);
// True for a non-empty name of at most MAX_STORED_NAME_LENGTH bytes of [A-Za-z0-9_#]: a name that
// stays inside the folder it is joined to.
bool IsStoredNameSafe(const char* name);
// Wide names in the order of the lists: UTF-16 units as unsigned numbers, a proper prefix lower.
bool IsNameLess(const olk::CLocString& a, const olk::CLocString& b);
// The game's message dialog (kind 4) on the parent window with the buttons (3: OK and Cancel), the
// keys translated in the parent's text section, or in the fallback section when the parent's has no
// text for a key; its answer (2 OK, 1 Cancel), 0 without a parent.
int AskOnWindow(CGUIWnd* parent, int buttons, const char* captionKey, const char* bodyKey,
                const char* fallbackSection = nullptr);
// "I." to "IV." for the difficulties 0 to 3; null for any other value.
const char* GetDifficultyLabel(int difficulty);

struct SProfileInfo
{
    // "Profiles/<folder name>/", or "Profiles/<folder name>#<number>/".
    void GetFolder(olk::CAString& out) const;
    // The PROFILE_INFO block, at the stream's indentation with its lines 2 deeper.
    void Write(MDSOutStream& out) const;
    // One block: keywords in any order up to END_OF_PROFILE_INFO, then the wide name from its base64
    // part. 0, or -1 after a report ("\"%s\": parse error (%s)\n": a token that is no keyword, or the
    // end of the input; or a DIR_NAME or number that a folder may not take). Reads into this record
    // as it goes: the caller starts from a default record and drops it on failure.
    int Read(Loader& loader);
    // Writes "profilenfo.txt" into the profile's folder; false (reported) when it cannot.
    bool Save() const;
    // The order of the profiles window, by this record's sort kind.
    bool IsLess(const SProfileInfo& other) const;

    olk::CLocString name;       // the wide text is shown and compared; the base64 part is stored
    int creationTime = 0;       // seconds of the C library's clock, 32-bit in the files
    int lastModified = 0;
    int difficulty = 1;         // 0 to 3
    olk::CAString folderName;
    int folderNumber = 0;       // 0: none
    bool found = true;          // not stored
    int sortKind = 2;           // not stored
};

class CProfileManager
{
public:
    static constexpr const char* OPTION_LIST_FILE = "share/configs/option.txt";
    static constexpr const char* KEY_MAP_LIST_FILE = "share/configs/GUIMap.txt";
    static constexpr const char* PROFILES_FOLDER = "Profiles";
    static constexpr const char* PROFILE_LIST_FILE = "profilesnfo.txt";
    static constexpr const char* PROFILE_INFO_FILE = "profilenfo.txt";

    CProfileManager();
    virtual ~CProfileManager();   // writes the profile list
    CProfileManager(const CProfileManager&) = delete;
    CProfileManager& operator=(const CProfileManager&) = delete;

    void SetKeyBindings(CKeyBindings* bindings) { m_keyBindings = bindings; }
    CKeyBindings* GetKeyBindings() const { return m_keyBindings; }
    void SetGameRoot(CGameRoot* root) { m_gameRoot = root; }
    CGameRoot* GetGameRoot() const { return m_gameRoot; }

    // Makes the save manager, reads the default option and key-map lists from the archive (their
    // codes are not looked at: a malformed list keeps what was read), creates "Profiles" when it is
    // missing, reads the profile list, reconciles it with the folders, writes it again and sorts.
    virtual void Init();
    // Copies every key-map entry's configured keys into the key bindings, by command name.
    virtual void ApplyKeyMaps();
    // Saves the options to the current profile (nothing without one), at shut-down.
    virtual void SaveOptions();

    // Makes a profile current: its saves, options and key maps are read. An index outside the list
    // selects profile 0; an empty list selects nothing.
    void SelectProfile(int index);
    // Selects the profile whose wide name is the text widened byte by byte; nothing when none is.
    void SelectProfileByName(const char* text);
    // A new profile with its folder, "Saves" and info file, made current; or, when a profile of that
    // name exists and the player confirms on the parent window, that one takes the difficulty and
    // becomes current. False for a name without text, without a parent window for an existing name,
    // for any answer but OK, or when a folder cannot be made.
    bool CreateProfile(const olk::CLocString& name, int difficulty, CGUIWnd* parent);
    // Removes a profile with its saves and folders; nothing for an index outside the list. Deleting
    // the current profile leaves none current and the option file names cleared.
    void DeleteProfile(int index);
    // Stores the kind (0 difficulty, 1 name, 2 last modified, 3 created) and sorts; the current
    // profile stays current.
    void SetSortKind(int kind);
    int GetSortKind() const { return m_sortKind; }
    // With a current profile: its last-modified time, its info file and the list file.
    void SetLastModified(int time);
    // Writes "Profiles/profilesnfo.txt"; false (reported) when it cannot.
    bool SaveProfileList();

    int GetProfileCount() const { return static_cast<int>(m_profiles.size()); }
    SProfileInfo* GetProfile(int index) { return &m_profiles[static_cast<size_t>(index)]; }   // no range check
    SProfileInfo* GetCurrentProfile() { return GetProfile(m_currentProfile); }   // only with a current profile
    int GetCurrentProfileIndex() const { return m_currentProfile; }   // -1: none
    bool HasCurrentProfile() const { return m_currentProfile >= 0; }
    // "Profiles/<folder>/" and "Profiles/<folder>/Saves/" of the current profile; empty before the
    // first selection.
    const olk::CAString& GetProfileFolder() const { return m_profileFolder; }
    const olk::CAString& GetSavesFolder() const { return m_savesFolder; }

    // A profile is current and its last save still exists.
    bool HasLastSave();
    // As HasLastSave; when true it also selects that save and gives its save type.
    bool SelectLastSave(int& saveType);

    CSaveManager* GetSaveManager() const { return m_saveManager.get(); }   // owned
    COptionList& GetOptionList() { return m_optionList; }
    CGUIMapList& GetGUIMapList() { return m_guiMapList; }
    // Set by the options window when the player confirms it, cleared when it opens.
    bool IsOptionsApplied() const { return m_optionsApplied; }
    void SetOptionsApplied(bool on) { m_optionsApplied = on; }

private:
    bool CreateProfilesFolder();
    void LoadProfiles();
    // The list file into the list: false (logged) when it does not read, the list then empty.
    bool ReadProfileList(Loader& loader);
    void ScanProfileFolders();
    int FindByFolderName(const char* entry) const;     // -1 when no profile has the folder
    void AddProfileFromFolder(const char* entry);
    int CheckNameClash(const SProfileInfo& info) const;
    void ClearSaveList();

    olk::CAString m_profileFolder;
    olk::CAString m_savesFolder;
    int m_sortKind = 2;
    int m_currentProfile = -1;
    std::vector<SProfileInfo> m_profiles;
    std::unique_ptr<CSaveManager> m_saveManager;
    CGameRoot* m_gameRoot = nullptr;         // not owned
    CKeyBindings* m_keyBindings = nullptr;   // not owned: the application's
    COptionList m_optionList;
    CGUIMapList m_guiMapList;
    bool m_optionsApplied = false;
};
