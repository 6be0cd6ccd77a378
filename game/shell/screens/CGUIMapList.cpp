/*
 * Keeps the table of bindable commands and moves their keys between the application configuration,
 * a snapshot and the profile's file. The entries hold only defaults and snapshots; each question
 * about a current key goes through GetConfig to the configuration, so there is no second copy to
 * keep in step. Entries must be loaded first, because ResolvePath builds the path that every key
 * access uses. LoadProfileKeyMaps must run before SaveToProfile, which writes to the file name set
 * there.
 */
#include "game/shell/screens/CGUIMapList.h"

#include "game/configdb/core/RecordForm.h"
#include "game/shell/screens/COptionList.h"
#include "libvorrel/core/ConfigFile.h"
#include "olk/CVirtualFileSystem.h"
#include "olk/LogFacility.h"

#include <string>

namespace {

constexpr const char* KEY_MAPS = "GUIMaps";

} // namespace

int SubGUIMap::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask)
{
    if (!(passMask & CONFIG_CONTENT))
        return MDS_OK;
    // Set only while the record is being read or written, so each way out below must reset it to
    // null.
    operation = stream;
    RecordForm form(flags, stream, RECORD_KEY, fieldName);
    form.Str("name", name)
        .Str("guiMapGroup1", guiMapGroup1)
        .Str("guiMapGroup2", guiMapGroup2)
        .Str("guiNamePrimary", guiNamePrimary)
        .Str("defaultPrimary", defaultPrimary)
        .Str("guiNameSecondary", guiNameSecondary)
        .Str("defaultSecondary", defaultSecondary);
    if (form.Failed()) {
        operation = nullptr;
        return form.Result();
    }
    // The path and the display name are derived from the name and are not stored in the file, so
    // they are rebuilt after a load; a save leaves them as they are.
    if (flags & MDS_LOAD)
        ResolvePath(passMask);
    operation = nullptr;
    return form.Close();
}

void SubGUIMap::ResolvePath(int passMask)
{
    (void)passMask;
    // Relative to the structure GetConfig returns, which has the same name. For a command "Jump"
    // the primary key is then looked up there as "GUIMaps/Jump/primary".
    configPath.Format("%s/%s", KEY_MAPS, name.c_str());
    displayName = olk::CLocString(name);
}

const char* SubGUIMap::GetKey(const char* which) const
{
    ConfigFile* maps = CGUIMapList::GetConfig();
    if (!maps)
        return nullptr;
    const std::string path = std::string(configPath.c_str()) + "/" + which;
    // Asking HasString first keeps an absent key (null) apart from a key that is present but
    // empty.
    return maps->HasString(path.c_str()) ? maps->GetString(path.c_str()) : nullptr;
}

// A null text is stored as an empty one, so this can blank a key but not remove it. Without a
// configuration the call does nothing.
void SubGUIMap::SetKey(const char* which, const char* text)
{
    if (ConfigFile* maps = CGUIMapList::GetConfig())
        maps->SetString((std::string(configPath.c_str()) + "/" + which).c_str(), text ? text : "");
}

const char* SubGUIMap::GetPrimaryKey() const
{
    return GetKey("primary");
}

const char* SubGUIMap::GetSecondaryKey() const
{
    return GetKey("secondary");
}

void SubGUIMap::SetPrimaryKey(const char* text)
{
    SetKey("primary", text);
}

void SubGUIMap::SetSecondaryKey(const char* text)
{
    SetKey("secondary", text);
}

bool SubGUIMap::IsPrimaryKey(const char* text) const
{
    const char* key = GetPrimaryKey();
    return key && text && std::string(key) == text;
}

bool SubGUIMap::IsSecondaryKey(const char* text) const
{
    const char* key = GetSecondaryKey();
    return key && text && std::string(key) == text;
}

// A null name is searched for as the empty text, and an empty name matches the first entry that
// has a blank control name on either side.
int CGUIMapList::FindByControlName(const char* controlName) const
{
    const char* wanted = controlName ? controlName : "";
    const std::vector<SubGUIMap>& entries = Records();
    for (size_t index = 0; index < entries.size(); ++index)
        if (entries[index].guiNamePrimary == wanted || entries[index].guiNameSecondary == wanted)
            return int(index);
    return -1;
}

// The caller's vector is not cleared first. A null text matches nothing, while an empty text finds
// entries whose key is present but blank.
void CGUIMapList::FindEntriesUsingKey(const char* keyText, std::vector<int>& indices) const
{
    const std::vector<SubGUIMap>& entries = Records();
    for (size_t index = 0; index < entries.size(); ++index)
        if (entries[index].IsPrimaryKey(keyText) || entries[index].IsSecondaryKey(keyText))
            indices.push_back(int(index));
}

// Restoring needs an earlier TakeSnapshot: until then the snapshot texts are empty, and writing
// them back would blank the keys. A key that was absent when the snapshot was taken comes back as
// a present, empty one.
void CGUIMapList::WriteKeys(bool defaults)
{
    for (SubGUIMap& entry : Records()) {
        entry.SetPrimaryKey(defaults ? entry.defaultPrimary.c_str() : entry.currentPrimary.c_str());
        entry.SetSecondaryKey(defaults ? entry.defaultSecondary.c_str() : entry.currentSecondary.c_str());
    }
}

void CGUIMapList::TakeSnapshot()
{
    for (SubGUIMap& entry : Records()) {
        const char* primary = entry.GetPrimaryKey();
        const char* secondary = entry.GetSecondaryKey();
        entry.currentPrimary = primary ? primary : "";
        entry.currentSecondary = secondary ? secondary : "";
    }
}

void CGUIMapList::LoadProfileKeyMaps(const char* folder)
{
    ConfigFile* maps = GetConfig();
    if (!maps)
        return;
    // Plain joining, so the folder must bring its own slash: "Profiles/A/" gives
    // "Profiles/A/GUIMaps.txt".
    const std::string path = std::string(folder ? folder : "") + KEY_MAPS_FILE;
    olk::CVirtualFileSystem workingDirectory;
    if (workingDirectory.FileExists(path.c_str()) == 1) {
        // The file is the player's: what it cannot give is reported and the keys read so far stay.
        olk::CAssertReturnScope returning;
        if (maps->Load(&workingDirectory, path.c_str(), 0, false) != 0)
            OLK_REPORT("%s: key maps not read to the end; the keys read so far stay\n", path.c_str());
    }
    // Done even when the file does not exist or was read only in part, so that a later
    // SaveToProfile has a target and can create the file.
    maps->SetFileName(path.c_str());
    maps->SetNoAutoSave(true);
    maps->SetNoSave(true);
}

bool CGUIMapList::SaveToProfile()
{
    ConfigFile* maps = GetConfig();
    // An empty file name means that no profile has been loaded, and there is nowhere to write to.
    if (!maps || maps->GetFileName()[0] == 0)
        return false;
    olk::CVirtualFileSystem workingDirectory;
    maps->SetSaveMask(-1, false);
    // LoadProfileKeyMaps blocks saving of this structure; the block is lifted just for this one
    // write and put back below whether or not the write succeeded.
    maps->SetNoSave(false);
    int result = -1;
    {
        olk::CAssertReturnScope returning;
        result = maps->Save(&workingDirectory);
    }
    maps->SetNoSave(true);
    return result == 0;
}

ConfigFile* CGUIMapList::GetConfig()
{
    ConfigFile* config = GetAppConfigFile();
    return config ? config->GetStruct(KEY_MAPS, true) : nullptr;
}

void CGUIMapList::Clear()
{
    // Swapping with an empty vector also releases the storage, which clear() would keep.
    // References obtained from GetEntry are invalid afterwards.
    std::vector<SubGUIMap>().swap(Records());
}
