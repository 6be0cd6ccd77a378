/*
 * Keeps the player profiles: the records in memory, the list file that names them and one folder
 * for each, with its own info file and saves. Init loads the default options and key maps, then
 * LoadProfiles reads the list, checks it against the folders and selects the current profile.
 * SelectProfile is the central step: it sets the folder paths and reloads saves, options and key
 * maps, and creating and deleting go through it as well. Indices into m_profiles change with
 * sorting, scanning and deleting, so m_currentProfile is adjusted each time, and SaveProfileList
 * must follow a change that should last.
 */
#include "game/shell/saves/CProfileManager.h"

#include "game/shell/saves/CSaveManager.h"
#include "game/shell/dialogs/ShellMessageDialog.h"
#include "libvorrel/core/AppServices.h"
#include "libvorrel/core/ConfigFile.h"
#include "libvorrel/core/KeywordTable.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/LocalizationPack.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/gui/windows/GUIScreen.h"
#include "libvorrel/gui/windows/CGUIWnd.h"
#include "libvorrel/window/BasicApp.h"
#include "olk/CVirtualFileSystem.h"
#include "olk/LogFacility.h"
#include "platform/PlatTime.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <memory>

namespace {

// These numbers overlap with those of the next enum: 1 is PROFILE_INFOS here and PROFILE_INFO
// there. A number has a meaning only with its own keyword table set, so code that switches between
// the list and a block must set the table again.
enum { KW_PROFILE_INFOS = 1, KW_END_OF_PROFILE_INFOS = 2, KW_CURRENT_PROFILE = 3 };

enum
{
    KW_PROFILE_INFO = 1,
    KW_END_OF_PROFILE_INFO = 2,
    KW_NAME = 3,
    KW_DIR_NAME = 4,
    KW_DIR_NAME_NUMBER = 5,
    KW_DIFFICULTY = 6,
    KW_SYSTEM_TIME = 7,
    KW_LAST_MODIFIED = 8
};

// The table is built on first use and then shared by reading and writing, so both know the same
// words.
KeywordTable& ListKeywords()
{
    static KeywordTable table{{KW_PROFILE_INFOS, "PROFILE_INFOS"},
                              {KW_END_OF_PROFILE_INFOS, "END_OF_PROFILE_INFOS"},
                              {KW_CURRENT_PROFILE, "CURRENT_PROFILE"}};
    return table;
}

KeywordTable& InfoKeywords()
{
    static KeywordTable table{{KW_PROFILE_INFO, "PROFILE_INFO"},     {KW_END_OF_PROFILE_INFO, "END_OF_PROFILE_INFO"},
                              {KW_NAME, "NAME"},                     {KW_DIR_NAME, "DIR_NAME"},
                              {KW_DIR_NAME_NUMBER, "DIR_NAME_NUMBER"}, {KW_DIFFICULTY, "DIFFICULTY"},
                              {KW_SYSTEM_TIME, "SYSTEM_TIME"},       {KW_LAST_MODIFIED, "LAST_MODIFIED"}};
    return table;
}

// The value of the report is passed on as an error code; SProfileInfo::Read returns it, and its
// callers take whatever is not 0 as failure.
int ParseError(Loader& loader)
{
    const char* name = loader.FileName();
    const char* token = loader.LastWord();
    return OLK_REPORT("\"%s\": parse error (%s)\n", name ? name : "", token ? token : "");
}

// Null when the running application is not a BasicApp, so callers test the result.
ConfigFile* AppConfig()
{
    auto* app = dynamic_cast<BasicApp*>(AppServices::Get());
    return app ? app->GetConfig() : nullptr;
}

// A folder entry's name without extension, split at its last '#' into name and number; false when
// the entry cannot be a profile's or a save's name.
bool SplitNumberedName(const char* entry, olk::CAString& name, int& number)
{
    char base[256] = {};
    olk::SplitPath(entry, nullptr, base, nullptr, 0, sizeof(base), 0);
    number = 0;
    // The last '#' separates the number: "Ann#3" gives "Ann" and 3, "A#B#2" gives "A#B" and 2, and
    // "Ann" alone gives "Ann" and 0.
    if (char* hash = std::strrchr(base, '#')) {
        *hash = 0;
        int value = 0;
        if (std::sscanf(hash + 1, "%i", &value) == 1)
            number = value;
    }
    name = base;
    return IsStoredNameSafe(base) && number >= 0;
}

// The working-directory file system finds a folder written in another case, so that data made for a
// case-insensitive system works; a profile's folder is created as written: "Ann" and "ANN" are two.
bool MakeFolderAsWritten(const char* path)
{
    std::error_code error;
    // An existing folder is not an error for create_directory, so the call also succeeds when the
    // folder is already there. The second test then makes sure that the path is a folder and not a
    // file.
    std::filesystem::create_directory(path, error);
    return !error && std::filesystem::is_directory(path, error);
}

} // namespace

bool IsNameLess(const olk::CLocString& a, const olk::CLocString& b)
{
    const char16_t* left = a.GetText().c_str();
    const char16_t* right = b.GetText().c_str();
    // The loop stops at the first difference or at the end of the left name. For "Ann" and "Anna"
    // it ends with 0 against 'a', so "Ann" comes first. Case counts: 'Z' (90) sorts before 'a'
    // (97). Equal names give false both ways, as std::sort requires.
    for (; *left && *left == *right; ++left, ++right) {
    }
    // Units compare as unsigned numbers; the end of a proper prefix (0) is lower than any unit.
    return static_cast<uint16_t>(*left) < static_cast<uint16_t>(*right);
}

// Letters and digits of ASCII are kept and each other UTF-16 unit becomes '_', so "Jon K." turns
// into "Jon_K_". Different names can end up the same; CheckNameClash finds that and CreateProfile
// numbers the folder. The result is appended, so target has to be empty at the start.
void MakeFileNameFromText(const olk::CWString& text, olk::CAString& target)
{
    const char16_t* units = text.c_str();
    for (int i = 0; units[i] && i < MAX_STORED_NAME_LENGTH; ++i) {
        const char16_t unit = units[i];
        const bool keep = (unit >= u'0' && unit <= u'9') || (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z');
        target.Append(keep ? static_cast<char>(unit) : '_');
    }
}

bool IsStoredNameSafe(const char* name)
{
    if (!name || !name[0])
        return false;
    int length = 0;
    // Dots, slashes and colons are refused, so an accepted name cannot lead out of its parent
    // folder. A name of exactly MAX_STORED_NAME_LENGTH characters passes and one more fails.
    for (const char* c = name; *c; ++c, ++length) {
        const bool allowed = (*c >= '0' && *c <= '9') || (*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') ||
                             *c == '_' || *c == '#';
        if (!allowed || length >= MAX_STORED_NAME_LENGTH)
            return false;
    }
    return true;
}

const char* GetDifficultyLabel(int difficulty)
{
    static const char* const labels[] = {"I.", "II.", "III.", "IV."};
    // A difficulty outside 0 to 3, which a file may contain because Read does not check it, gives
    // null.
    return difficulty >= 0 && difficulty < 4 ? labels[difficulty] : nullptr;
}

// Asks a question with texts given as keys. Each key is looked up under the parent's name, then
// under fallbackSection if there is one, and as a last resort the key itself becomes the text, so
// the dialog does not come up blank. Without a parent the answer is 0.
int AskOnWindow(CGUIWnd* parent, int buttons, const char* captionKey, const char* bodyKey, const char* fallbackSection)
{
    if (!parent)
        return 0;
    olk::CLocString caption(captionKey);
    olk::CLocString body(bodyKey);
    GUIScreen* desktop = parent->GetDesktop();
    const LocalizationPack* pack = desktop ? desktop->GetLocalizationPack() : nullptr;
    for (olk::CLocString* text : {&caption, &body})
        if (!pack || (!text->Translate(parent->GetNameText(), *pack) &&
                      (!fallbackSection || !text->Translate(fallbackSection, *pack))))
            text->SetTextFromKey();
    return parent->ShowMessageDialog(buttons, 4, caption.GetText().c_str(), body.GetText().c_str(), nullptr);
}

// ---- SProfileInfo ----

void SProfileInfo::GetFolder(olk::CAString& out) const
{
    if (folderNumber == 0)
        out.Format("%s/%s/", CProfileManager::PROFILES_FOLDER, folderName.c_str());
    else
        out.Format("%s/%s#%d/", CProfileManager::PROFILES_FOLDER, folderName.c_str(), folderNumber);
}

// Writes the block that Read takes in. It leaves the stream on the table of the info keywords, so
// a caller that goes on with list keywords has to set its own again.
void SProfileInfo::Write(MDSOutStream& out) const
{
    out.SetKeywordTable(InfoKeywords());
    out.WriteKeywordLine(KW_PROFILE_INFO);
    out.IncIndent();
    // The encoded form of the name is stored; Read turns it back into text with DecodeText.
    out.WriteKeywordString(KW_NAME, name.encoded);
    out.WriteKeywordString(KW_DIR_NAME, folderName);
    out.WriteKeywordInt(KW_DIR_NAME_NUMBER, folderNumber);
    out.WriteKeywordInt(KW_DIFFICULTY, difficulty);
    out.WriteKeywordInt(KW_SYSTEM_TIME, creationTime);
    out.WriteKeywordInt(KW_LAST_MODIFIED, lastModified);
    out.DecIndent();
    out.WriteKeywordLine(KW_END_OF_PROFILE_INFO);
}

// Reads keywords in whatever order they come until the end keyword, and returns 0 on success.
// Fields that the block lacks keep the values the record had before. The loader stays on the info
// table afterwards.
int SProfileInfo::Read(Loader& loader)
{
    loader.SetKeywordTable(InfoKeywords());
    for (;;) {
        switch (loader.ReadKeyword()) {
        case KW_PROFILE_INFO: break;
        case KW_NAME:
            if (const char* token = loader.ReadToken())
                name.encoded = token;
            else
                return ParseError(loader);
            break;
        case KW_DIR_NAME: {
            const char* token = loader.ReadToken();
            // The folder name becomes a path to create and remove: it must stay inside "Profiles".
            if (!token || !IsStoredNameSafe(token))
                return OLK_REPORT("\"%s\": bad DIR_NAME\n", loader.FileName() ? loader.FileName() : "");
            folderName = token;
            break;
        }
        case KW_DIR_NAME_NUMBER:
            folderNumber = loader.ReadInt();
            if (folderNumber < 0)
                return OLK_REPORT("\"%s\": bad DIR_NAME_NUMBER\n", loader.FileName() ? loader.FileName() : "");
            break;
        case KW_DIFFICULTY: difficulty = loader.ReadInt(); break;
        case KW_SYSTEM_TIME: creationTime = loader.ReadInt(); break;
        case KW_LAST_MODIFIED: lastModified = loader.ReadInt(); break;
        case KW_END_OF_PROFILE_INFO:
            // DIR_NAME may be absent altogether. The folder name is then still empty in a fresh
            // record, which the check refuses.
            if (!IsStoredNameSafe(folderName.c_str()))
                return OLK_REPORT("\"%s\": profile without DIR_NAME\n", loader.FileName() ? loader.FileName() : "");
            name.DecodeText();
            return 0;
        default: return ParseError(loader);
        }
    }
}

bool SProfileInfo::Save() const
{
    olk::CAString path;
    GetFolder(path);
    path.Append(CProfileManager::PROFILE_INFO_FILE);
    olk::CVirtualFileSystem workingDirectory;
    std::unique_ptr<MDSOutStream> out(CreateMDSOutStream(&workingDirectory, path, false, false));
    if (!out) {
        OLK_REPORT("\"%s\": can't save to file\n", path.c_str());
        return false;
    }
    Write(*out);
    // Opening the stream does not prove that the data was written, so the result comes from the
    // stream after the last write.
    return !out->WriteFailed();
}

// Orders by the sort kind stored in this record: 0 by difficulty, 1 by name, 2 by last change and
// 3 by creation. Times run newest first, so 200 comes before 100. Ties fall back to the name. For
// another kind no record is less than another, and the sort promises no particular order.
bool SProfileInfo::IsLess(const SProfileInfo& other) const
{
    switch (sortKind) {
    case 0:
        if (difficulty != other.difficulty)
            return difficulty < other.difficulty;
        return IsNameLess(name, other.name);
    case 1: return IsNameLess(name, other.name);
    case 2:
        if (lastModified != other.lastModified)
            return lastModified > other.lastModified;
        return IsNameLess(name, other.name);
    case 3:
        if (creationTime != other.creationTime)
            return creationTime > other.creationTime;
        return IsNameLess(name, other.name);
    default: return false;
    }
}

// ---- CProfileManager ----

CProfileManager::CProfileManager() = default;

CProfileManager::~CProfileManager()
{
    // Only Init makes the save manager, so an object that was never initialised does not overwrite
    // the list file with an empty list.
    if (m_saveManager)
        SaveProfileList();
    m_saveManager.reset();
    m_optionList.Clear();
    m_guiMapList.Clear();
}

// The order matters. LoadProfiles ends in SelectProfile, which loads a profile's options and key
// maps into the two lists and uses the save manager, so the lists need their entries and defaults
// and the manager must exist before that.
void CProfileManager::Init()
{
    m_saveManager = std::make_unique<CSaveManager>();
    m_saveManager->SetOwner(this);
    // The codes are not looked at: a malformed list keeps the entries read before the fault, and
    // the start goes on with them.
    m_optionList.LoadFile(nullptr, OPTION_LIST_FILE, 1);
    m_optionList.InitDefaults();
    m_guiMapList.LoadFile(nullptr, KEY_MAP_LIST_FILE, 1);
    m_guiMapList.ApplyDefaults();
    // If the folder cannot be made, the program goes on without profiles.
    if (CreateProfilesFolder())
        LoadProfiles();
}

void CProfileManager::ApplyKeyMaps()
{
    if (!m_keyBindings)
        return;
    for (int index = 0; index < m_guiMapList.Count(); ++index) {
        const SubGUIMap& entry = m_guiMapList.GetEntry(index);
        m_keyBindings->SetBinding(entry.name.c_str(), entry.GetPrimaryKey(), entry.GetSecondaryKey());
    }
}

void CProfileManager::SaveOptions()
{
    // The options are stored with the current profile, so without one there is nowhere to write
    // them.
    if (HasCurrentProfile())
        m_optionList.SaveToProfile();
}

bool CProfileManager::CreateProfilesFolder()
{
    olk::CVirtualFileSystem workingDirectory;
    if (workingDirectory.DirectoryExists(PROFILES_FOLDER))
        return true;
    // Another process of the same folder may have made it meanwhile: that one is taken.
    if (workingDirectory.MakeDir(PROFILES_FOLDER, false) != 0 && !workingDirectory.DirectoryExists(PROFILES_FOLDER)) {
        OLK_REPORT("\"%s\": can't create directory\n", PROFILES_FOLDER);
        return false;
    }
    return true;
}

// Rebuilds the profiles from scratch: the list file first, then the folders on disk, then the
// choice of the current profile, and the sort last. The sort comes after the selection because
// SetSortKind also gives the sort kind to the new records and moves the current index with its
// record.
void CProfileManager::LoadProfiles()
{
    olk::CAString path;
    path.Format("%s/%s", PROFILES_FOLDER, PROFILE_LIST_FILE);
    olk::CVirtualFileSystem workingDirectory;
    m_profiles.clear();
    m_currentProfile = -1;
    if (workingDirectory.FileExists(path.c_str()) == 1) {
        olk::CAssertReturnScope returning;
        // The loader lives only in this block. It is released before ScanProfileFolders writes the
        // same file again.
        std::unique_ptr<Loader> loader(OpenLoaderByString(&workingDirectory, path));
        if (!loader)
            OLK_REPORT("\"%s\": can't open file\n", path.c_str());
        else if (!ReadProfileList(*loader))
            OLK_REPORT("\"%s\": not used; the profiles are taken from their folders\n", path.c_str());
    }
    // Remembers whether the list named a current profile before the scan. If it named number 2 and
    // that folder is gone, the scan gives -1 and the first profile takes over; if it named none,
    // none is chosen here.
    const int listed = m_currentProfile;
    ScanProfileFolders();
    // The list file names some current profile: "usegame" may choose another one by name.
    if (listed != -1 && m_currentProfile == -1 && !m_profiles.empty())
        m_currentProfile = 0;
    if (m_currentProfile != -1) {
        ConfigFile* config = AppConfig();
        if (config && config->HasString("usegame"))
            SelectProfileByName(config->GetString("usegame"));
        // A match by name has already changed m_currentProfile; without a match the listed profile
        // is selected here.
        SelectProfile(m_currentProfile);
    }
    SetSortKind(m_sortKind);
}

// Reads into local variables and hands them over only after the end keyword. A broken file
// therefore leaves the members as they were, and no half-read list is used.
bool CProfileManager::ReadProfileList(Loader& loader)
{
    std::vector<SProfileInfo> profiles;
    int current = -1;
    loader.SetKeywordTable(ListKeywords());
    for (;;) {
        const int keyword = loader.ReadKeyword();
        if (keyword == KW_END_OF_PROFILE_INFOS)
            break;
        if (keyword == KW_CURRENT_PROFILE) {
            current = loader.ReadInt();
            continue;
        }
        if (keyword != KW_PROFILE_INFOS) {
            ParseError(loader);
            return false;
        }
        const int count = loader.ReadInt();
        if (count < 0) {
            ParseError(loader);
            return false;
        }
        // Every block takes some bytes of the input: a count past the input ends at its end.
        for (int i = 0; i < count; ++i) {
            SProfileInfo info;
            if (info.Read(loader) != 0)
                return false;
            profiles.push_back(info);
        }
        // SProfileInfo::Read has switched the loader to the info keywords, where the same numbers
        // mean other words.
        loader.SetKeywordTable(ListKeywords());
    }
    m_profiles.swap(profiles);
    // With 3 profiles the valid values are 0 to 2; something else, such as 3, counts as no current
    // profile.
    m_currentProfile = current >= 0 && current < GetProfileCount() ? current : -1;
    return true;
}

// Name and number must both match, so "Ann" and "Ann#2" are different profiles. The result -1 also
// covers an entry whose name no profile can have.
int CProfileManager::FindByFolderName(const char* entry) const
{
    olk::CAString name;
    int number = 0;
    if (!SplitNumberedName(entry, name, number))
        return -1;
    for (size_t i = 0; i < m_profiles.size(); ++i)
        if (m_profiles[i].folderName == name && m_profiles[i].folderNumber == number)
            return static_cast<int>(i);
    return -1;
}

void CProfileManager::AddProfileFromFolder(const char* entry)
{
    olk::CAString folderName;
    int number = 0;
    if (!SplitNumberedName(entry, folderName, number))
        return;
    olk::CAString path;
    path.Format("%s/%s/%s", PROFILES_FOLDER, entry, PROFILE_INFO_FILE);
    olk::CVirtualFileSystem workingDirectory;
    // A folder without an info file is not taken as a profile.
    if (workingDirectory.FileExists(path.c_str()) != 1)
        return;
    olk::CAssertReturnScope returning;
    std::unique_ptr<Loader> loader(OpenLoaderByString(&workingDirectory, path));
    if (!loader)
        return;
    SProfileInfo info;
    if (info.Read(*loader) != 0)
        return;
    // The profile is the folder it was found in, whatever its file says: a copied folder must not
    // make a later deletion remove another profile's folder.
    info.folderName = folderName;
    info.folderNumber = number;
    // ScanProfileFolders drops the records that are not marked as found, so a new one has to carry
    // the mark.
    info.found = true;
    m_profiles.push_back(info);
}

// Brings the records in line with the folders in three passes: it marks the listed profiles whose
// folder exists, adds folders the list lacks, and drops records without a folder. The result is
// written to the list file at once.
void CProfileManager::ScanProfileFolders()
{
    for (SProfileInfo& profile : m_profiles)
        profile.found = false;
    const size_t listed = m_profiles.size();
    olk::CVirtualFileSystem workingDirectory;
    olk::CVirtualFileSystem::SDirectory dir;
    std::vector<std::string> unlisted;
    if (workingDirectory.OpenDir(PROFILES_FOLDER, "", dir)) {
        while (olk::CVirtualFileSystem::SFileInfo* info = workingDirectory.ReadDir(dir)) {
            if (!info->isDirectory || std::strcmp(info->name, ".") == 0 || std::strcmp(info->name, "..") == 0)
                continue;
            const int index = FindByFolderName(info->name);
            if (index >= 0 && static_cast<size_t>(index) < listed)
                m_profiles[static_cast<size_t>(index)].found = true;
            else if (index < 0)
                unlisted.emplace_back(info->name);
        }
        workingDirectory.CloseDir(dir);
    }
    // Listing order is the file system's: the folders the list lacks are added in name order, so
    // that a rebuilt list is the same on every machine.
    std::sort(unlisted.begin(), unlisted.end());
    // The test is repeated because a folder added earlier in this loop can stand for the same
    // profile: "Ann" and "Ann#0" both split into "Ann" and 0, and the second is left out.
    for (const std::string& entry : unlisted)
        if (FindByFolderName(entry.c_str()) < 0)
            AddProfileFromFolder(entry.c_str());
    // RemoveMissingProfiles: the current profile follows its record.
    int current = -1;
    std::vector<SProfileInfo> kept;
    for (size_t i = 0; i < m_profiles.size(); ++i) {
        if (!m_profiles[i].found)
            continue;
        // The index becomes the position in the kept list. If record 0 of four is dropped and 2
        // was current, the new index is 1; if the current record itself is dropped, it stays -1.
        if (static_cast<int>(i) == m_currentProfile)
            current = static_cast<int>(kept.size());
        kept.push_back(m_profiles[i]);
    }
    m_profiles.swap(kept);
    m_currentProfile = current;
    SaveProfileList();
}

// Makes a profile current and loads what belongs to it. An index out of range means the first
// profile, and with no profiles nothing changes. The list file is not written here; callers do
// that when the choice should be kept.
void CProfileManager::SelectProfile(int index)
{
    if (m_profiles.empty())
        return;
    if (index < 0 || index >= GetProfileCount())
        index = 0;
    m_currentProfile = index;
    // The paths are set before the loads below, since the options and key maps are read from
    // m_profileFolder.
    m_profiles[static_cast<size_t>(index)].GetFolder(m_profileFolder);
    m_savesFolder.Format("%s%s/", m_profileFolder.c_str(), "Saves");
    if (m_saveManager) {
        m_saveManager->LoadIndex();
        m_saveManager->Sort();
    }
    m_optionList.LoadProfileOptions(m_profileFolder.c_str());
    m_guiMapList.LoadProfileKeyMaps(m_profileFolder.c_str());
}

// Compares the whole name text, case included, and selects the first match. When none fits, the
// current profile stays.
void CProfileManager::SelectProfileByName(const char* text)
{
    olk::CLocString wanted(text ? text : "");
    wanted.SetTextFromKey();
    for (size_t i = 0; i < m_profiles.size(); ++i)
        if (m_profiles[i].name.GetText() == wanted.GetText()) {
            SelectProfile(static_cast<int>(i));
            return;
        }
}

// The result holds three cases: 0 means name and folder are free, a positive value is the index of
// the profile with the same name plus 1, and a negative value is the complement of the highest
// number used with this folder name. The complement keeps number 0 apart from the free case,
// because ~0 is -1.
int CProfileManager::CheckNameClash(const SProfileInfo& info) const
{
    int highest = 0;
    bool folderTaken = false;
    for (size_t i = 0; i < m_profiles.size(); ++i) {
        const SProfileInfo& profile = m_profiles[i];
        if (profile.name.encoded == info.name.encoded)
            return static_cast<int>(i) + 1;
        if (profile.folderName == info.folderName) {
            folderTaken = true;
            highest = std::max(highest, profile.folderNumber);
        }
    }
    return folderTaken ? ~highest : 0;
}

bool CProfileManager::CreateProfile(const olk::CLocString& name, int difficulty, CGUIWnd* parent)
{
    if (name.GetText().IsEmpty())
        return false;
    SProfileInfo info;
    info.name = name;
    // CheckNameClash compares the encoded form and Write stores it, so it must be made from the
    // text first.
    info.name.EncodeText();
    MakeFileNameFromText(info.name.GetText(), info.folderName);
    const int clash = CheckNameClash(info);
    if (clash > 0) {
        // With no window to ask from, an existing name is refused.
        if (!parent)
            return false;
        // The question's texts belong to the message dialog's own table, not to the asking window's.
        if (shell_message::Run(parent, shell_message::BUTTONS_OK_CANCEL, olk::CLocString("ID_CAPTION_PROF_EXIST_SAVE"),
                               olk::CLocString("ID_BODY_TEXT_PROF_EXIST_SAVE")) != shell_message::ANSWER_OK)
            return false;
        // The existing profile is reused, not replaced: its folder, saves and creation time stay,
        // and only the difficulty changes.
        SelectProfile(clash - 1);
        SProfileInfo& existing = m_profiles[static_cast<size_t>(clash - 1)];
        existing.difficulty = difficulty;
        existing.Save();
        SaveProfileList();
        return true;
    }
    if (clash < 0)
        info.folderNumber = ~clash + 1;
    info.creationTime = info.lastModified = static_cast<int>(plat::GetCalendarTime());
    info.difficulty = difficulty;

    olk::CAString folder;
    info.GetFolder(folder);
    olk::CAString saves;
    saves.Format("%sSaves", folder.c_str());
    // The profile folder comes first because create_directory makes a single level, and "Saves"
    // lies inside it. The record is added only after both exist.
    for (const olk::CAString* path : {&folder, &saves})
        if (!MakeFolderAsWritten(path->c_str())) {
            OLK_REPORT("\"%s\": can't create directory\n", path->c_str());
            return false;
        }
    m_profiles.push_back(info);
    info.Save();
    // Without this, the key maps in memory would still be those of the previous profile when the
    // new one is selected.
    m_guiMapList.ApplyDefaults();
    // The new record was just added at the end, so its index is the count minus 1. It stays there
    // until the next SetSortKind.
    SelectProfile(GetProfileCount() - 1);
    SaveProfileList();
    return true;
}

void CProfileManager::DeleteProfile(int index)
{
    if (index < 0 || index >= GetProfileCount())
        return;
    const int current = m_currentProfile;
    // The profile to delete is selected first, because the save manager and the two folder paths
    // work on the current profile. The index that was current before is kept in a local to return
    // to it.
    SelectProfile(index);
    if (m_saveManager)
        for (int count = m_saveManager->GetSaveCount(); count > 0; --count)
            m_saveManager->DeleteSave(0);

    olk::CVirtualFileSystem workingDirectory;
    olk::CAString path;
    path.Format("%s%s", m_savesFolder.c_str(), CSaveManager::INDEX_FILE);
    if (workingDirectory.FileExists(path.c_str()) == 1 && workingDirectory.Remove(path.c_str()) != 0)
        OLK_REPORT("%s: unexpected failure while removing file\n", path.c_str());
    path.Format("%s%s", m_profileFolder.c_str(), PROFILE_INFO_FILE);
    if (workingDirectory.FileExists(path.c_str()) == 1 && workingDirectory.Remove(path.c_str()) != 0)
        OLK_REPORT("%s: unexpected failure while removing file\n", path.c_str());
    // The saves folder lies inside the profile folder and has to go first. A failure is reported,
    // and the record is removed all the same.
    for (const olk::CAString* folder : {&m_savesFolder, &m_profileFolder})
        if (workingDirectory.DirectoryExists(folder->c_str()) && workingDirectory.RemoveDir(folder->c_str()) != 0)
            OLK_REPORT("%s: unexpected failure while removing directory\n", folder->c_str());

    m_profiles.erase(m_profiles.begin() + index);
    if (current == index || current < 0) {
        // The configuration keeps the options and key maps that were loaded, but their files went
        // with the folder: nothing is written back until another profile is selected.
        m_currentProfile = -1;
        m_profileFolder.Clear();
        m_savesFolder.Clear();
        if (m_saveManager)
            m_saveManager->Clear();
        if (ConfigFile* config = AppConfig())
            config->SetFileName("");
        if (ConfigFile* keyMaps = CGUIMapList::GetConfig())
            keyMaps->SetFileName("");
    } else {
        // Records behind the erased one have moved up by one: with 3 current and 1 deleted, the
        // old profile is now 2. It must be selected again, since the paths, saves and options were
        // switched to the deleted profile above.
        SelectProfile(current > index ? current - 1 : current);
    }
    SaveProfileList();
}

void CProfileManager::SetSortKind(int kind)
{
    m_sortKind = kind;
    // IsLess reads the kind from the record it is called on, so the records must all carry the
    // same one before the sort.
    for (SProfileInfo& profile : m_profiles)
        profile.sortKind = kind;
    if (m_currentProfile < 0) {
        std::sort(m_profiles.begin(), m_profiles.end(),
                  [](const SProfileInfo& a, const SProfileInfo& b) { return a.IsLess(b); });
        return;
    }
    // The current profile stays current: its record is found again by its folder after the sort.
    const SProfileInfo current = m_profiles[static_cast<size_t>(m_currentProfile)];
    std::sort(m_profiles.begin(), m_profiles.end(),
              [](const SProfileInfo& a, const SProfileInfo& b) { return a.IsLess(b); });
    for (size_t i = 0; i < m_profiles.size(); ++i)
        if (m_profiles[i].folderName == current.folderName && m_profiles[i].folderNumber == current.folderNumber)
            m_currentProfile = static_cast<int>(i);
}

// Stamps the current profile and saves both its info file and the list. HasLastSave looks for a
// save with exactly this time, so the value must equal the real time of the save it stands for.
void CProfileManager::SetLastModified(int time)
{
    if (!HasCurrentProfile())
        return;
    SProfileInfo& profile = *GetCurrentProfile();
    profile.lastModified = time;
    profile.Save();
    SaveProfileList();
}

bool CProfileManager::SaveProfileList()
{
    olk::CAString path;
    path.Format("%s/%s", PROFILES_FOLDER, PROFILE_LIST_FILE);
    olk::CVirtualFileSystem workingDirectory;
    std::unique_ptr<MDSOutStream> out(CreateMDSOutStream(&workingDirectory, path, false, false));
    if (!out) {
        OLK_REPORT("\"%s\": can't save to file\n", path.c_str());
        return false;
    }
    out->WriteHeader("");
    out->SetKeywordTable(ListKeywords());
    out->WriteKeywordInt(KW_CURRENT_PROFILE, m_currentProfile);
    // The count goes before the blocks because ReadProfileList uses it to know how many to read.
    out->WriteKeywordInt(KW_PROFILE_INFOS, GetProfileCount());
    out->IncIndent();
    for (const SProfileInfo& profile : m_profiles)
        profile.Write(*out);
    out->DecIndent();
    // Each SProfileInfo::Write has left the stream on the info table, so the list table is set
    // again for the closing keyword.
    out->SetKeywordTable(ListKeywords());
    out->WriteKeywordLine(KW_END_OF_PROFILE_INFOS);
    return !out->WriteFailed();
}

// The last save is the one whose real time equals the profile's last change. If that save was
// deleted, there is none, even when older saves remain.
bool CProfileManager::HasLastSave()
{
    return HasCurrentProfile() && m_saveManager &&
           m_saveManager->FindByRealTime(GetCurrentProfile()->lastModified) >= 0;
}

// Selects the last save and reports its type. On false, saveType is not touched.
bool CProfileManager::SelectLastSave(int& saveType)
{
    if (!HasLastSave())
        return false;
    // HasLastSave has just found this same entry, so the index is not negative here.
    m_saveManager->SelectSave(m_saveManager->FindByRealTime(GetCurrentProfile()->lastModified));
    saveType = m_saveManager->GetSelectedSaveType();
    return true;
}
