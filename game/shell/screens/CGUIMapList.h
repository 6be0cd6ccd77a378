#pragma once

// The key-map list: every bindable command with its two groups of the key-map screen, the controls
// that show its keys and its default keys, read once from "share/configs/GUIMap.txt" (record
// "GUIMap", list "ListOfGUIMap" of "SubGUIMap" records). The keys themselves live in the application
// configuration, under the structure "GUIMaps/GUIMaps/<command>" with the string keys "primary" and
// "secondary" holding key texts; the profile's "GUIMaps.txt" is the outer "GUIMaps" structure written
// as a configuration file. The profile manager owns the list. Main thread only.

#include "game/configdb/core/ConfigTable.h"
#include "olk/CAString.h"
#include "olk/CLocString.h"

#include <cstddef>
#include <vector>

class CMDSStream;
class ConfigFile;

class SubGUIMap
{
public:
    // The file's record, list and element names.
    static constexpr const char* TABLE_NAME = "GUIMap";
    static constexpr const char* LIST_NAME = "ListOfGUIMap";
    static constexpr const char* RECORD_KEY = "SubGUIMap";

    // Fields in file order, all "STR": "name", "guiMapGroup1", "guiMapGroup2", "guiNamePrimary",
    // "defaultPrimary", "guiNameSecondary", "defaultSecondary". A load ends with ResolvePath.
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask);
    // The configuration path "GUIMaps/<name>" and the display name's key (the name).
    void ResolvePath(int passMask);

    // The configured keys; null when the key is absent.
    const char* GetPrimaryKey() const;
    const char* GetSecondaryKey() const;
    void SetPrimaryKey(const char* text);
    void SetSecondaryKey(const char* text);
    // Whether the configured key is that text, byte for byte (false when absent).
    bool IsPrimaryKey(const char* text) const;
    bool IsSecondaryKey(const char* text) const;

    CMDSStream* operation = nullptr;   // the stream of a LoadSave under way, else null
    olk::CAString name;
    olk::CLocString displayName;       // key: the name; its text is the command's description
    olk::CAString configPath;          // relative to the outer "GUIMaps" structure
    olk::CAString guiNamePrimary;
    olk::CAString defaultPrimary;
    olk::CAString currentPrimary;      // the snapshot the options window takes and gives back
    olk::CAString guiNameSecondary;
    olk::CAString defaultSecondary;
    olk::CAString currentSecondary;
    olk::CAString guiMapGroup1;
    olk::CAString guiMapGroup2;

private:
    const char* GetKey(const char* which) const;
    void SetKey(const char* which, const char* text);
};

class CGUIMapList : public CConfigTable<SubGUIMap>
{
public:
    static constexpr const char* KEY_MAPS_FILE = "GUIMaps.txt";

    SubGUIMap& GetEntry(int index) { return Records()[std::size_t(index)]; }   // no range check
    // Index of the first entry whose primary or secondary control has that name; -1 when none.
    int FindByControlName(const char* controlName) const;
    // Appends, in entry order, every entry whose configured primary or secondary key is the text
    // (once an entry).
    void FindEntriesUsingKey(const char* keyText, std::vector<int>& indices) const;
    // Sets every entry's configured keys to its defaults (true) or to its snapshot (false), creating
    // structures and keys as needed; an existing key keeps its storage mode.
    void WriteKeys(bool defaults);
    void ApplyDefaults() { WriteKeys(true); }
    void RestoreSnapshot() { WriteKeys(false); }
    // The snapshot: each entry's current texts := its configured keys (empty when absent).
    void TakeSnapshot();
    // folder ends with '/'. Reads the folder's "GUIMaps.txt" over the key maps when it exists; in
    // every case the structure takes that file name, is not written on destruction and is left out
    // of the main configuration file.
    void LoadProfileKeyMaps(const char* folder);
    // Writes the key maps to their file in the working directory; false when nothing was written
    // (no profile loaded, or the file cannot be made).
    bool SaveToProfile();
    // The outer "GUIMaps" structure of the application configuration (made when missing); null
    // without an engine application.
    static ConfigFile* GetConfig();
    void Clear();
};
